"""Damaged pictures and files of another kind under the pictures' names: the
show still runs to its end, and each screen shows what the file's bytes make
of it, read the loaders' way (no header field looked at)."""
import os
import unittest

from harness import oracle, timing, x11
from harness.damaged_pictures import bad_first_pictures, bad_second_pictures, write_picture
from harness.oracle import BMP, PCX, bmp_screen, pcx_screen

# How long a picture may take to be on the screen, however large its file.
USUAL_TIME = timing.scaled(2.0)


class BadPictures(x11.ServerTestCase):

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

    def test_oracle_reads_the_samples_as_pillow_does(self):
        # Otherwise the cases above would prove nothing about the screens.
        self.assertEqual(pcx_screen(self.pcx_bytes, "").pixels, self.pcx.pixels)
        self.assertEqual(bmp_screen(self.bmp_bytes, "").pixels, self.bmp.pixels)


if __name__ == "__main__":
    unittest.main()
