"""cmake --install into a prefix of the test's own: the show, its rooms in
its own folder under the library folder, the manual page, the samples and the README;
then the show from that prefix, started in its share/diaporama/, through
both sample pictures to its signature."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import oracle, x11

import package

BUILD = os.environ.get("BUILD", "")
ROOMS = os.environ.get("ROOMS_INSTALL_DIR", "")

INSTALLED = [
    "bin/diaporama",
    *(f"{ROOMS}/diaporama-{room}.so" for room in ("wayland", "x11", "drm", "terminal")),
    "share/man/man6/diaporama.6",
    "share/diaporama/babylon5.pcx",
    "share/diaporama/nuages.bmp",
    "share/doc/diaporama/README.md",
]


class InstalledPrefix(x11.ServerTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = tempfile.mkdtemp(prefix="diaporama-prefix-")
        cls.addClassCleanup(shutil.rmtree, cls.prefix, True)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    def test_installs_what_the_show_needs(self):
        files = sorted(os.path.relpath(os.path.join(folder, name), self.prefix)
                       for folder, _, names in os.walk(self.prefix) for name in names)
        self.assertEqual(files, sorted(INSTALLED))
        for name in ("babylon5.pcx", "nuages.bmp"):
            with open(os.path.join(self.prefix, "share/diaporama", name), "rb") as installed, \
                    open(os.path.join(oracle.SAMPLES, name), "rb") as sample:
                self.assertEqual(installed.read(), sample.read())

    def test_show_from_the_prefix(self):
        show = self.show(os.path.join(self.prefix, "share/diaporama"),
                         program=os.path.join(self.prefix, "bin/diaporama"))
        show.wait_for(self.server.expect(self.pcx))
        rooms = [path for path in package.mapped_objects(show.process.pid) if "diaporama-" in path]
        self.assertEqual(rooms, [os.path.join(self.prefix, ROOMS, "diaporama-x11.so")])
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        self.server.type("space")
        self.assertSignature(show)


class PrefixWithoutRooms(unittest.TestCase):
    """An installed tree whose rooms' folder went: the show names the
    folder it looked in first, where the rooms belong."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="diaporama-prefix-")
        cls.addClassCleanup(shutil.rmtree, cls.prefix, True)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    def test_names_the_rooms_folder(self):
        copy = tempfile.mkdtemp(prefix="diaporama-no-rooms-")
        self.addCleanup(shutil.rmtree, copy, True)
        shutil.copytree(self.prefix, copy, dirs_exist_ok=True)
        shutil.rmtree(os.path.join(copy, ROOMS))
        ended = subprocess.run([os.path.join(copy, "bin/diaporama")], cwd=os.path.join(copy, "share/diaporama"),
                               env={"PATH": os.environ["PATH"], "DIAPORAMA_SCREEN": "x11"},
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        self.assertEqual((ended.returncode, ended.stderr),
                         (1, f"diaporama: le module {copy}/{ROOMS}/diaporama-x11.so manque ou ne se charge pas\n"))
