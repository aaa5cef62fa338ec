"""Damaged pictures and files of another kind under the pictures' names: the
show still runs to its end, and each screen shows what the file's bytes make
of it, read the loaders' way (no header field looked at)."""
import unittest

from harness import timing, x11
from harness.damaged_pictures import DamagedShows
from harness.oracle import bmp_screen, pcx_screen


class BadPictures(DamagedShows, x11.ServerTestCase):

    # How long a picture may take to be on the screen, however large its file.
    usual_time = timing.scaled(2.0)

    def test_oracle_reads_the_samples_as_pillow_does(self):
        # Otherwise the cases above would prove nothing about the screens.
        self.assertEqual(pcx_screen(self.pcx_bytes, "").pixels, self.pcx.pixels)
        self.assertEqual(bmp_screen(self.bmp_bytes, "").pixels, self.bmp.pixels)


if __name__ == "__main__":
    unittest.main()
