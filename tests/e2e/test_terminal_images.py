"""In a terminal that shows pictures of pixels and tells its cells' size:
kitty images and sixels where the screen's area is, the pictures' own
colours in them, a new picture when the terminal changes size, and the
terminal given back at the end."""
import shutil
import time
import unittest

from harness import oracle, pseudo_terminal, show_process, timing
from harness.oracle import BMP, PCX, SIGNATURE
from harness.terminal_oracle import colour_errors, expected_placement, picture_size


class PicturesOfPixels(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        show_process.check_environment()
        cls.pictures = [oracle.sample(PCX), oracle.sample(BMP)]

    def show(self, term, *size):
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        show = pseudo_terminal.PtyShow(folder, term, *size)
        self.addCleanup(show.close)
        return show

    def assertPlaced(self, image, kind, size):
        column, row, wide, high, cell_width, cell_height = expected_placement(*size)
        self.assertEqual(image.kind, kind)
        self.assertEqual((image.column, image.row), (column, row), "the area's corner")
        self.assertEqual((image.width, image.height), picture_size(kind, size))
        if image.cells is not None:
            self.assertEqual(image.cells, (wide, high))

    def assertColours(self, image, picture):
        self.assertEqual(image.unpainted, 0, f"{picture.label}: pixels left unpainted")
        errors = colour_errors(image.pixels, picture)
        pixels = image.width * image.height
        if image.kind == "kitty":
            # Pixels go as they are: every one the DAC's colour exactly.
            self.assertEqual(errors[0], pixels, f"{picture.label}: {pixels - errors[0]} "
                             "pixels off their colour")
        else:
            # Sixels bring at most 256 colours, which libchafa picks from a
            # sample of the pixels, and give them in percent: nearly all
            # pixels come within 3 % of their colour, none far off. The
            # terminal's own 240 colours would leave most pixels 8 or more
            # levels away.
            close = sum(errors[:9]) / pixels
            self.assertGreater(close, 0.85, f"{picture.label}: only {close:.0%} within 8 levels")
            furthest = max(level for level, count in enumerate(errors) if count)
            self.assertLessEqual(furthest, 48, picture.label)

    def assertGivenBack(self, show):
        status, errors, settings = show.finish()
        self.assertEqual((status, errors), (0, b""))
        self.assertEqual(settings, show.settings_before, "the terminal's settings changed")
        output = show.output()
        # Off the alternate screen with the cursor shown, then a clean page
        # for the signature.
        ending = output[output.rindex(b"\x1b[?25h"):]
        self.assertIn(b"\x1b[?1049l", ending)
        text = ending[ending.index(b"\x1b[?1049l") + len(b"\x1b[?1049l"):]
        clear = b"\x1b[H\x1b[2J"
        self.assertTrue(text.startswith(clear), text)
        self.assertEqual(text[len(clear):].replace(b"\r\n", b"\n").rstrip(b"\n"),
                         SIGNATURE.rstrip(b"\n"))

    def test_both_pictures(self):
        # (TERM, cells and pixels): cells of 10 x 20 pixels, the area in the
        # middle of a wide terminal; then 8 x 16, in the middle of a tall one.
        cases = [("xterm-kitty", "kitty", (100, 30, 1000, 600)),
                 ("xterm-kitty", "kitty", (80, 40, 640, 640)),
                 ("mlterm", "sixels", (100, 30, 1000, 600)),
                 ("mlterm", "sixels", (80, 40, 640, 640))]
        for term, kind, size in cases:
            with self.subTest(term=term, size=size):
                show = self.show(term, *size)
                first = show.image(1)
                self.assertPlaced(first, kind, size)
                self.assertColours(first, self.pictures[0])
                show.type(b" ")
                second = show.image(2)
                self.assertPlaced(second, kind, size)
                self.assertColours(second, self.pictures[1])
                show.type(b"\r")
                self.assertGivenBack(show)

    def test_new_picture_at_a_new_size(self):
        for term, kind in (("xterm-kitty", "kitty"), ("mlterm", "sixels")):
            with self.subTest(term=term):
                show = self.show(term, 100, 30, 1000, 600)
                show.image(1)
                size = (60, 45, 720, 720)
                show.resize(*size)
                resized = show.image(2)
                self.assertPlaced(resized, kind, size)
                self.assertColours(resized, self.pictures[0])
                show.type(b" ")
                self.assertColours(show.image(3), self.pictures[1])
                show.type(b" ")
                self.assertGivenBack(show)

    def test_replies_to_queries_are_no_keys(self):
        # What terminals answer to someone else's queries comes as input:
        # colours (OSC), capabilities (DCS), kitty's graphics (APC). None
        # ends a wait; the key after them does.
        replies = [b"\x1b]11;rgb:0000/0000/0000\x07", b"\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
                   b"\x1bP1+r544e=787465726d\x1b\\", b"\x1b_Gi=31;OK\x1b\\",
                   b"\x1b_Gi=1;ENOENT:no such image\x1b\\", b"\x1b^message\x1b\\"]
        show = self.show("xterm-kitty", 100, 30, 1000, 600)
        for number, key in ((1, b" "), (2, b"\r")):
            with self.subTest(wait=number):
                show.image(number)
                for reply in replies:
                    show.type(reply)
                # Long enough for keys to have ended the wait.
                time.sleep(timing.scaled(0.3))
                self.assertIsNone(show.process.poll(), "the show ended")
                self.assertEqual(len(pseudo_terminal.image_starts(show.output())), number)
                show.type(key)
        self.assertGivenBack(show)


if __name__ == "__main__":
    unittest.main()
