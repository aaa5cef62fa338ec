"""The package as Debian's tools judge it: lintian finds no error and no
warning, and hardening-check finds every feature in the show and its rooms
but those that no program built here gets."""
import glob
import json
import os
import re
import subprocess
import unittest

import package

# What hardening-check says of every program built on this system: glibc's
# start files carry no control flow note, and it cannot tell stack clash
# protection from the code; of a module, that PIE is for executables.
ANY_PROGRAM = {
    "Control flow integrity": "no, not found!",
    "Stack clash protection": "unknown, no -fstack-clash-protection instructions found",
}
MODULE = {"Position Independent Executable": "no, regular shared library (ignored)"}
ONLY_UNPROTECTED = "no, only unprotected functions found!"

# The rooms' own plain calls of fortifiable functions: open_room copies its
# reason into the caller's buffer of the caller's size, which no compiler
# can check (snprintf); the X11 room reads what libxcb wrote on standard
# error in chunks that the compiler proves fit their buffer, so that
# fortify keeps the plain call (pread).
ROOMS_OWN_UNCHECKABLE = {"snprintf", "pread"}


def hardening(path):
    """hardening-check's verdicts on `path`, by feature, and the functions
    it found unprotected."""
    run = subprocess.run(["hardening-check", "--verbose", path], capture_output=True, text=True, check=False)
    verdicts, unprotected = {}, set()
    for line in run.stdout.splitlines()[1:]:
        if line.startswith("\tunprotected:"):
            unprotected.add(line.split(":", 1)[1].strip())
        elif ":" in line and line.startswith(" "):
            feature, verdict = line.strip().split(": ", 1)
            verdicts[feature] = verdict
    return verdicts, unprotected


def runtime_calls():
    """The C library's functions that the static C++ runtime calls itself."""
    names = set()
    for library in ("libstdc++.a", "libgcc_eh.a", "libgcc.a"):
        path = package.output("g++", "-print-file-name=" + library)
        listing = subprocess.run(["nm", "-u", path], capture_output=True, text=True, check=False).stdout
        names |= {line.split()[-1] for line in listing.splitlines() if line.strip().startswith("U ")}
    return names


class Lintian(unittest.TestCase):

    def test_no_error_or_warning(self):
        package.require_package()
        changes = package.deb().replace(".deb", ".changes")
        run = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", changes],
                             capture_output=True, text=True, check=False)
        tags = [line for line in run.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual((run.returncode, tags), (0, []), run.stdout + run.stderr)


class Hardening(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.root = package.unpacked(cls)

    def assertHardened(self, path, exceptions, unprotected_allowed=()):
        verdicts, unprotected = hardening(path)
        self.assertGreaterEqual(len(verdicts), 7, verdicts)
        for feature, verdict in verdicts.items():
            with self.subTest(os.path.basename(path), feature=feature):
                if verdict.startswith("yes"):
                    continue
                if feature == "Fortify Source functions" and verdict == ONLY_UNPROTECTED and unprotected_allowed:
                    self.assertEqual(unprotected - set(unprotected_allowed), set(),
                                     "unprotected calls of the room's own")
                    continue
                self.assertEqual(verdict, exceptions.get(feature, "yes"))

    def test_the_show(self):
        self.assertHardened(os.path.join(self.root, "usr/bin/diaporama"), ANY_PROGRAM)

    def test_the_rooms(self):
        rooms = glob.glob(os.path.join(self.root, "usr/lib", package.MULTIARCH, "diaporama", "*.so"))
        self.assertEqual(len(rooms), 4, rooms)
        allowed = runtime_calls() | ROOMS_OWN_UNCHECKABLE
        for room in rooms:
            self.assertHardened(room, {**ANY_PROGRAM, **MODULE}, allowed)

    def test_every_compile_had_the_hardening_flags(self):
        # What hardening-check cannot see in the code is in the commands
        # that built it, from dpkg-buildflags.
        commands = glob.glob(os.path.join(package.DEB_FOLDER, f"diaporama-{package.VERSION}", "obj-*",
                                          "compile_commands.json"))
        self.assertEqual(len(commands), 1, "the package's build folder is gone")
        with open(commands[0], encoding="utf-8") as listing:
            entries = json.load(listing)
        self.assertGreater(len(entries), 10)
        for entry in entries:
            flags = entry["command"].split()
            with self.subTest(entry["file"]):
                for flag in ("-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-fstack-clash-protection",
                             "-O2"):
                    self.assertIn(flag, flags)


if __name__ == "__main__":
    unittest.main()
