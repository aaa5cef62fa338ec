"""DIAPO.COM in DOSBox on pictures of the test's own: each screen at every
pixel's colour index and every DAC register, the signature's bytes as DOS
writes them, and each picture missing."""
import io
import os
import shutil
import tempfile
import unittest

from harness.oracle import DOS_SIGNATURE as SIGNATURE

from dos_pictures import picture
from dosbox import DIAPO_COM, Case, Dosbox, run_cases

PCX, BMP = "BABYLON5.PCX", "NUAGES.BMP"


def screen_of(image):
    """What the loaders make of `image` on the VGA: its indexes, top row
    first, and its palette at the DAC's 6 bits."""
    return image.tobytes(), bytes(v >> 2 for v in image.getpalette()[:768])


def writer(image, kind):
    def write(path):
        image.save(path, kind)
    return write


class Show(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.first, cls.second = picture(1), picture(2)
        cls.files = {PCX: writer(cls.first, "PCX"), BMP: writer(cls.second, "BMP")}

    def test_pictures_are_the_loaders_kind(self):
        # Otherwise the show below proves nothing about the loaders.
        output = io.BytesIO()
        self.second.save(output, "BMP")
        self.assertEqual(int.from_bytes(output.getvalue()[10:14], "little"), 1078)

    def test_show_and_signature(self):
        first, second = screen_of(self.first), screen_of(self.second)
        cases = [
            Case("whole show", self.files, [(*first, "space"), (*second, "space")]),
            # Cursor right gives 0, then its scan code: the second key wait
            # takes what is left of the first key.
            Case("an extended key", self.files, [(*first, "Right")]),
        ]
        run_cases(cases)
        for case in cases:
            self.assertEqual(case.output, SIGNATURE, case.label)

    def test_missing_pictures(self):
        first = screen_of(self.first)
        cases = [
            Case("no nuages.bmp", {PCX: self.files[PCX]}, [(*first, "space")]),
            # No key wait: the show ends at once, and so does DOSBox.
            Case("no babylon5.pcx", {BMP: self.files[BMP]}, []),
        ]
        run_cases(cases)
        self.assertEqual(cases[0].output, b"ERREUR: incapable de charger nuages.bmp!")
        self.assertEqual(cases[1].output, b"ERREUR: incapable de charger babylon5.pcx!")



class Cards(unittest.TestCase):
    """The show needs a VGA: on an older card it says so on the console and
    ends with error level 1, before it changes the video mode and without
    a key wait; a card that is only a VGA shows it as the S3 does."""

    def test_cards_that_are_no_vga(self):
        for machine in ("ega", "cga", "hercules"):
            with self.subTest(machine):
                drive = tempfile.mkdtemp(prefix="dos-drive-")
                self.addCleanup(shutil.rmtree, drive, True)
                shutil.copy(DIAPO_COM, os.path.join(drive, "DIAPO.COM"))
                picture(1).save(os.path.join(drive, PCX), "PCX")
                picture(2).save(os.path.join(drive, BMP), "BMP")
                with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
                    f.write(b"@ECHO OFF\r\nDIAPO.COM > OUT.TXT\r\nIF ERRORLEVEL 1 ECHO refused> LEVEL.TXT\r\n")
                with Dosbox(drive, ["CALL RUN.BAT"], machine) as dosbox:
                    dosbox.wait_for_end()
                with open(os.path.join(drive, "OUT.TXT"), "rb") as f:
                    self.assertEqual(f.read(), b"", "nothing on standard output")
                self.assertTrue(os.path.exists(os.path.join(drive, "LEVEL.TXT")), "error level 1")

    def test_a_card_that_is_only_a_vga(self):
        first, second = picture(1), picture(2)
        files = {PCX: writer(first, "PCX"), BMP: writer(second, "BMP")}
        case = Case("vgaonly", files, [(*screen_of(first), "space"), (*screen_of(second), "space")])
        run_cases([case], machine="vgaonly")
        self.assertEqual(case.output, SIGNATURE)


if __name__ == "__main__":
    unittest.main()
