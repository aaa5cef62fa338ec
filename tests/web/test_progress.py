"""A slow picture, in a real headless browser (BROWSER): once the show has
waited a second for it, the page says how much of it has come, of how
many bytes, outside the PC's screen; the words go once it is in, and the
picture is exact."""
import re
import threading
import unittest

from harness.oracle import BMP, PCX

from webpage import PageTestCase

# The bytes that come before the server stops until the test lets it go on.
DRIBBLED = 2000


def counted(message, name):
    """(bytes come, bytes in all) that the page's message says of `name`."""
    found = re.fullmatch(rf"{re.escape(name)} : ([\d\s]+) octets? reçus? sur ([\d\s]+)", message)
    if not found:
        raise AssertionError(f"not how much of {name} has come: {message!r}")
    return tuple(int(re.sub(r"\s", "", number)) for number in found.groups())


class SlowPicture(PageTestCase):

    def test_first_picture_dribbled(self):
        gate = threading.Event()
        self.addCleanup(gate.set)
        self.open(gate=gate, held=[PCX], dribbled=DRIBBLED)
        come, total = counted(self.wait_for_message(rf"^{PCX} : "), PCX)
        self.assertEqual(total, len(self.samples[PCX]))
        self.assertLessEqual(come, DRIBBLED)
        gate.set()
        self.wait_for(self.expect(self.pcx))
        self.assertIsNone(self.message())

    def test_second_picture_dribbled_after_the_key(self):
        # Said only once a key asks for it: not over the first picture
        # while it is shown.
        gate = threading.Event()
        self.addCleanup(gate.set)
        self.open(gate=gate, held=[BMP], dribbled=DRIBBLED)
        self.wait_for(self.expect(self.pcx))
        self.holds(self.expect(self.pcx), seconds=1.5)
        self.assertIsNone(self.message())
        self.browser.press(" ")
        come, total = counted(self.wait_for_message(rf"^{BMP} : "), BMP)
        self.assertEqual(total, len(self.samples[BMP]))
        gate.set()
        self.wait_for(self.expect(self.bmp))
        self.assertIsNone(self.message())


if __name__ == "__main__":
    unittest.main()
