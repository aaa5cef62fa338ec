"""Damaged pictures and files of another kind under the pictures' names,
the table the Linux show is given: under Wine too the show runs to its
signature, each screen showing what the file's bytes make of it."""
import os
import unittest

from harness import oracle, timing, wine
from harness.damaged_pictures import bad_first_pictures, bad_second_pictures, write_picture
from harness.oracle import BMP, PCX, bmp_screen, pcx_screen

# How long a picture may take to be on the screen, however large its file.
USUAL_TIME = timing.scaled(3.0)


class BadPictures(wine.WineTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(oracle.SAMPLES, PCX), "rb") as f:
            cls.pcx_bytes = f.read()
        with open(os.path.join(oracle.SAMPLES, BMP), "rb") as f:
            cls.bmp_bytes = f.read()

    def run_show(self, pcx, bmp, label):
        folder = self.folder({})
        first = pcx_screen(write_picture(folder, PCX, pcx), f"{label} as babylon5.pcx")
        second = bmp_screen(write_picture(folder, BMP, bmp), f"{label} as nuages.bmp")
        show = self.show(folder)
        show.wait_for(self.server.expect(first), timeout=USUAL_TIME)
        show.holds(self.server.expect(first), 0.2)
        self.server.type("space")
        show.wait_for(self.server.expect(second), timeout=USUAL_TIME)
        self.server.type("space")
        self.assertSignature(show)

    def test_bad_first_picture(self):
        for label, content in bad_first_pictures(self.pcx_bytes):
            with self.subTest(label):
                self.run_show(content, self.bmp_bytes, label)

    def test_bad_second_picture(self):
        for label, content in bad_second_pictures(self.bmp_bytes):
            with self.subTest(label):
                self.run_show(self.pcx_bytes, content, label)


if __name__ == "__main__":
    unittest.main()
