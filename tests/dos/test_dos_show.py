"""DIAPO.COM in DOSBox on pictures of the test's own: each screen at every
pixel's colour index and every DAC register, the signature's bytes as DOS
writes them, and each picture missing."""
import io
import unittest

from harness.oracle import DOS_SIGNATURE as SIGNATURE

from dos_pictures import picture
from dosbox import Case, run_cases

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


if __name__ == "__main__":
    unittest.main()
