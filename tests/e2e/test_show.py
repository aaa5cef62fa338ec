"""The whole show on a 1280 x 960 display, where the 320 x 200 screen fills
the display: both pictures exactly as their files say, then the signature."""
import os
import time
import unittest

from PIL import Image, ImageOps
from Xlib import X

from harness import oracle, timing, x11
from harness.oracle import BMP, PCX, SIGNATURE


class CompleteShow(x11.ServerTestCase):

    def run_show(self, folder, args=()):
        """Both pictures, each held until a key, then the signature."""
        show = self.show(folder, args)
        show.wait_for(self.server.expect(self.pcx))
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        show.holds(self.server.expect(self.bmp), 0.3)
        self.server.type("space")
        self.assertSignature(show)

    def test_both_pictures_then_signature(self):
        cases = [
            ("names as written", {PCX: PCX, BMP: BMP}, ()),
            ("names in capitals", {PCX: "BABYLON5.PCX", BMP: "NUAGES.BMP"}, ()),
            ("names in mixed case", {PCX: "Babylon5.Pcx", BMP: "nuages.BMP"}, ()),
            ("arguments on the command line", {PCX: PCX, BMP: BMP}, ("foo", "--bar")),
        ]
        for label, names, args in cases:
            with self.subTest(label):
                self.run_show(self.folder(names), args)

    def test_exact_name_wins_over_other_case(self):
        # The upside-down copies sort first, so a case-blind lookup that
        # ignored the exact names would pick them.
        folder = self.folder()
        for name, other in ((PCX, "BABYLON5.PCX"), (BMP, "NUAGES.BMP")):
            with Image.open(os.path.join(folder, name)) as image:
                ImageOps.flip(image).save(os.path.join(folder, other))
        self.assertEqual(sorted(os.listdir(folder))[:2], ["BABYLON5.PCX", "NUAGES.BMP"])
        self.run_show(folder)

    def test_screen_goes_straight_to_the_first_picture(self):
        # Nothing is drawn before the picture is loaded: a row across the
        # display shows what was there until it shows the picture's row, and
        # nothing else in between. What was there is a colour of its own, so
        # that a black window would show.
        server = self.server
        width, height = server.size
        expectation = server.expect(self.pcx)
        # A row of screen pixels' own colours, none blended.
        y = next(y for y in range(height // 2, height) if expectation.row(y)[1])
        picture_row = expectation.row(y)[0]
        server.root.change_attributes(background_pixel=0x336699)
        server.root.clear_area()
        self.addCleanup(server.display.sync)
        self.addCleanup(server.root.clear_area)
        self.addCleanup(server.root.change_attributes, background_pixel=0)

        def row():
            """The row as the server holds it: blue, green, red, pad."""
            return server.root.get_image(0, y, width, 1, X.ZPixmap, 0xFFFFFFFF).data

        def rgb(data):
            return bytes(value for pixel in zip(data[2::4], data[1::4], data[0::4])
                         for value in pixel)

        before = row()
        self.assertEqual(rgb(before)[:3], bytes((0x33, 0x66, 0x99)))
        show = self.show()
        # Polled as fast as the server answers; converted only on a change.
        seen = []
        deadline = time.monotonic() + timing.PATIENCE
        last = before
        while True:
            now = row()
            if now != last:
                last = now
                if rgb(now) == picture_row:
                    break
                seen.append(now)
            self.assertLess(time.monotonic(), deadline, "the picture never came")
        show.wait_for(expectation)
        others = [data for data in seen if data != before]
        if others:
            colours = sorted({tuple(rgb(others[0])[i:i + 3]) for i in range(0, 3 * width, 3)})
            self.fail(f"{len(others)} other screens came before the picture, the first "
                      f"with the colours {colours[:4]}")
        server.type("space")
        show.wait_for(server.expect(self.bmp))
        server.type("space")
        self.assertSignature(show)

    def test_window_covers_display_without_pointer(self):
        server = self.server
        server.prepare_input()
        self.assertTrue(server.pointer_visible(), "the X server shows no pointer at all")

        show = self.show()
        show.wait_for(server.expect(self.pcx))
        window = show.window()
        self.assertEqual(server.window_geometry(window), (0, 0, *server.size))
        net_wm_name = window.get_full_property(
            server.display.intern_atom("_NET_WM_NAME"), server.display.intern_atom("UTF8_STRING"))
        self.assertEqual(net_wm_name.value, b"diaporama")
        server.prepare_input()
        self.assertFalse(server.pointer_visible(), "the pointer is visible over the picture")
        server.type("Right")
        self.assertSignature(show)

    def test_short_second_picture_leaves_colour_0(self):
        # A BMP holding only its bottom 120 rows: the 80 rows above keep the
        # cleared screen, colour 0, in the second picture's colours.
        folder = self.folder({PCX: PCX})
        with open(os.path.join(oracle.SAMPLES, BMP), "rb") as sample:
            data = sample.read()
        with open(os.path.join(folder, BMP), "wb") as short:
            short.write(data[:1078 + 120 * 320])
        cleared = self.bmp.colours[0]
        self.assertNotEqual(cleared, oracle.BLACK)
        pixels = [cleared] * (80 * 320) + self.bmp.pixels[80 * 320:]
        expected = oracle.Picture(pixels, "nuages.bmp below 80 rows of colour 0")

        show = self.show(folder)
        show.wait_for(self.server.expect(self.pcx))
        self.server.type("space")
        show.wait_for(self.server.expect(expected))
        self.server.type("space")
        self.assertSignature(show)

    def test_signature_on_terminal_follows_clearing(self):
        show = x11.Show(self.server, self.folder(), terminal=True)
        self.addCleanup(show.__exit__, None, None, None)
        show.wait_for(self.server.expect(self.pcx))
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        self.server.type("space")
        status, stdout, stderr = show.finish()
        # On a terminal the line is ended at exit, so that the shell's
        # prompt starts on a line of its own; a pipe gets no line end.
        self.assertEqual(stdout, b"\x1b[H\x1b[2J" + SIGNATURE + b"\n")
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
