"""DIAPO.COM as built: within its size, and a build whose frames would not
fit the real-mode stack fails instead of making a program that overruns it."""
import os
import subprocess
import tempfile
import unittest

DIAPO_COM = os.environ.get("DIAPO_COM", "")
SOURCE = os.environ.get("SOURCE", "")
BUDGET = 6144


class Build(unittest.TestCase):

    def test_size(self):
        size = os.path.getsize(DIAPO_COM)
        self.assertLessEqual(size, BUDGET, f"DIAPO.COM takes {size} bytes")

    def test_unoptimised_build_fails_on_the_loaders_frames(self):
        # Without the optimiser, the loaders keep their 64 KiB arrays on
        # the stack, which a 16-bit SP cannot hold.
        with tempfile.TemporaryDirectory() as build:
            subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Debug",
                            "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE, "platform/dos/toolchain.cmake")],
                           check=True, capture_output=True, timeout=120)
            result = subprocess.run(["cmake", "--build", build, "--", "-k"], capture_output=True,
                                    text=True, timeout=300)
            self.assertNotEqual(result.returncode, 0)
            self.assertFalse(os.path.exists(os.path.join(build, "DIAPO.COM")))
            for loader in ("loadpcx", "loadbmp"):
                self.assertRegex(result.stdout + result.stderr,
                                 rf"error: stack frame size \([0-9]+\) exceeds limit \(4096\) in '{loader}")


if __name__ == "__main__":
    unittest.main()
