"""diaporama.exe as make windows builds it: one file that needs no DLL
beside it (it imports Windows' own alone), a program of the Windows
subsystem for 64-bit Windows, aware of each monitor's DPI by its manifest,
within its size."""
import os
import re
import subprocess
import unittest

PROGRAM = os.environ.get("DIAPORAMA", "")
BUDGET = 1536 * 1024
# What every 64-bit Windows has: the system's DLLs, and its C library.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}


class Build(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", PROGRAM], capture_output=True,
                                     text=True, check=True).stdout

    def test_size(self):
        size = os.path.getsize(PROGRAM)
        self.assertLessEqual(size, BUDGET, f"diaporama.exe takes {size} bytes")

    def test_one_file_with_windows_own_dlls_alone(self):
        imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertTrue(imported, self.headers[:2000])
        self.assertLessEqual(imported, SYSTEM_DLLS)

    def test_a_windows_program_for_64_bit_windows(self):
        self.assertRegex(self.headers, r"file format pei-x86-64")
        self.assertRegex(self.headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_manifest_says_per_monitor_dpi(self):
        # The manifest is a resource of type 24 (RT_MANIFEST), number 1.
        resources = subprocess.run(["x86_64-w64-mingw32-windres", "-i", PROGRAM, "-O", "rc"], capture_output=True,
                                   text=True, check=True).stdout
        self.assertRegex(resources, r"(?m)^1 24\b")
        with open(PROGRAM, "rb") as program:
            contents = program.read()
        self.assertIn(b"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                      b"PerMonitorV2</dpiAwareness>", contents)


if __name__ == "__main__":
    unittest.main()
