"""The package unpacked into a folder of the test's own runs from there:
the show in an X server, with the sample pictures it brings in its current
folder, loads its room from the package's own folder, maps the same shared
objects as the show of the build tree, and goes through both pictures to
its signature. Its manual page renders without a warning and names what
the package holds."""
import gzip
import os
import re
import subprocess
import unittest

from harness import show_process, x11

import package


class UnpackedShow(x11.ServerTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.root = package.unpacked(cls)

    def run_show(self, program, folder):
        """The show of `program` in `folder`, through both pictures to its
        signature: the shared objects it maps at its first picture."""
        show = self.show(folder, program=program)
        show.wait_for(self.server.expect(self.pcx))
        objects = package.mapped_objects(show.process.pid)
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        self.server.type("Return")
        self.assertSignature(show)
        return objects

    def test_shows_its_samples_from_its_own_folder(self):
        samples = os.path.join(self.root, "usr/share/diaporama")
        objects = self.run_show(os.path.join(self.root, "usr/bin/diaporama"), samples)
        room = os.path.join(self.root, "usr/lib", package.MULTIARCH, "diaporama", "diaporama-x11.so")
        self.assertIn(room, objects)
        ours = [path for path in objects if "diaporama" in os.path.basename(path)]
        self.assertEqual(ours, [room], "a room from elsewhere")

        # The same libraries as the build tree's show, not one more.
        build_tree = self.run_show(show_process.PROGRAM, self.folder())
        self.assertEqual(sorted(map(os.path.basename, objects)), sorted(map(os.path.basename, build_tree)))


class ManualPage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.root = package.unpacked(cls)
        cls.page = os.path.join(cls.root, "usr/share/man/man6/diaporama.6.gz")

    def test_renders_without_warnings(self):
        environment = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
        man = subprocess.run(["man", "--warnings", "-l", self.page], capture_output=True, text=True,
                             env=environment, check=False)
        self.assertEqual((man.returncode, man.stderr), (0, ""))
        text = re.sub(r".\x08", "", man.stdout)
        for words in ("DIAPORAMA(6)", "babylon5.pcx", "nuages.bmp", "BABYLON5.PCX", "DIAPORAMA_SCREEN",
                      "EXIT STATUS", "Alt+Enter", "ERREUR: incapable de charger babylon5.pcx!", "EXAMPLES",
                      "BMP3:nuages.bmp", "SEE ALSO", "dosbox(1)", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY",
                      "COLORTERM", "TERM"):
            self.assertIn(words, text)
        with gzip.open(self.page) as source:
            groff = subprocess.run(["groff", "-ww", "-z", "-man"], input=source.read(), capture_output=True,
                                   check=False)
        self.assertEqual((groff.returncode, groff.stderr), (0, b""))

        # Each file and folder it names is in the package.
        named = set(re.findall(r"(/usr/[\w./+-]+)", text))
        self.assertIn("/usr/share/diaporama", {path.rstrip("/") for path in named})
        for path in named:
            with self.subTest(path):
                self.assertTrue(os.path.exists(self.root + path), f"the page names {path}")

    def test_its_name_line(self):
        found = package.output("lexgrog", self.page)
        self.assertTrue(found.endswith(': "diaporama - a full-screen picture show, as on a VGA PC under DOS"'),
                        found)


if __name__ == "__main__":
    unittest.main()
