"""A room's module from another build is refused in one line before any of
its code runs, and the show ends with status 1; the show's own module, in
the same place, is taken."""
import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["DIAPORAMA"]
SAMPLES = os.environ["SAMPLES"]


class ForeignRoom(unittest.TestCase):

    def show_beside(self, module):
        """The show, copied into a folder of its own with `module` as its
        terminal room, started there without a terminal."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(PROGRAM, folder)
        shutil.copy(module, os.path.join(folder, "diaporama-terminal.so"))
        for picture in ("babylon5.pcx", "nuages.bmp"):
            shutil.copy(os.path.join(SAMPLES, picture), folder)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DIAPORAMA_SCREEN": "terminal",
                       "TERM": "xterm"}
        return subprocess.run([os.path.join(folder, "diaporama")], cwd=folder, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30)

    def test_another_build_s_room_is_refused(self):
        for name in ("FOREIGN_ROOM_OTHER", "FOREIGN_ROOM_UNSTAMPED"):
            with self.subTest(name):
                ended = self.show_beside(os.environ[name])
                self.assertEqual(ended.returncode, 1, ended.stderr)
                lines = ended.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], r"^diaporama: le module .*/diaporama-terminal\.so vient d'une autre "
                                           r"construction du diaporama$")

    def test_the_show_s_own_room_is_taken(self):
        # Standard input is no terminal: the room itself says so.
        ended = self.show_beside(os.path.join(os.path.dirname(PROGRAM), "diaporama-terminal.so"))
        self.assertEqual(ended.returncode, 1, ended.stderr)
        self.assertEqual(ended.stderr.decode(), "diaporama: ni affichage graphique ni terminal pour montrer les images\n")


if __name__ == "__main__":
    unittest.main()
