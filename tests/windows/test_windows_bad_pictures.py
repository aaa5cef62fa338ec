"""Damaged pictures and files of another kind under the pictures' names,
the table the Linux show is given: under Wine too the show runs to its
signature, each screen showing what the file's bytes make of it."""
import unittest

from harness import timing, wine
from harness.damaged_pictures import DamagedShows


class BadPictures(DamagedShows, wine.WineTestCase):

    usual_time = timing.scaled(3.0)


if __name__ == "__main__":
    unittest.main()
