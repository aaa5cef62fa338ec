"""Where the screen goes on a 1920 x 1080 display, which is wider than 4:3:
in the middle, black on both sides; and in a window after Alt+Enter."""
import unittest

import xshow
from xshow import Area


class WideDisplay(xshow.ServerTestCase):

    display_size = (1920, 1080)

    middle = Area(240, 0, 1440, 1080)
    # Alt+Enter gives a 640 x 480 window in the middle of the display.
    window = Area(640, 300, 640, 480)

    def test_pictures_between_black_bars(self):
        show = self.show()
        for picture in (self.pcx, self.bmp):
            show.wait_for(self.server.expect(picture, self.middle))
            shot = self.server.screenshot()
            for left, right in ((0, 240), (1680, 1920)):
                band = shot.crop((left, 0, right, 1080))
                self.assertEqual(band.getextrema(), ((0, 0),) * 3, f"columns {left}..{right - 1}")
            self.server.type("space")
        self.assertSignature(show)

    def test_alt_enter_gives_window_and_no_keystroke(self):
        server = self.server
        show = self.show()
        show.wait_for(server.expect(self.pcx, self.middle))
        window = show.window()
        server.press("Alt_L", "Return")
        show.wait_for(server.expect(self.pcx, self.window))
        show.holds(server.expect(self.pcx, self.window), 0.3)
        self.assertEqual(server.window_geometry(window), (640, 300, 640, 480))

        # The window can be given any size: the picture keeps 4:3 in it.
        cases = [
            ("wide", (800, 400), Area(640 + 133, 300, 533, 400)),
            ("tall", (500, 700), Area(640, 300 + 162, 500, 375)),
            ("4:3", (960, 720), Area(640, 300, 960, 720)),
        ]
        for label, (width, height), area in cases:
            with self.subTest(label):
                window.configure(width=width, height=height)
                server.display.sync()
                show.wait_for(server.expect(self.pcx, area))

        server.type("space")
        show.wait_for(server.expect(self.bmp, Area(640, 300, 960, 720)))
        server.type("space")
        self.assertSignature(show)

    def test_alt_enter_twice_gives_full_screen_back(self):
        server = self.server
        show = self.show()
        show.wait_for(server.expect(self.pcx, self.middle))
        server.press("Alt_L", "Return")
        show.wait_for(server.expect(self.pcx, self.window))
        server.press("Alt_L", "Return")
        show.wait_for(server.expect(self.pcx, self.middle), timeout=3)
        server.type("space")
        show.wait_for(server.expect(self.bmp, self.middle))
        server.type("space")
        self.assertSignature(show)

    def test_show_ends_cleanly_from_window(self):
        # The window goes as soon as the last key is read. Repeated, since a
        # bad end need not come every time.
        outcomes = []
        for attempt in range(10):
            show = self.show()
            show.wait_for(self.server.expect(self.pcx, self.middle))
            self.server.press("Alt_L", "Return")
            show.wait_for(self.server.expect(self.pcx, self.window))
            self.server.type("space")
            show.wait_for(self.server.expect(self.bmp, self.window))
            self.server.type("space")
            outcomes.append(show.finish())
        bad = [outcome for outcome in outcomes if outcome[:2] != (0, xshow.SIGNATURE)]
        if bad:
            status, stdout, stderr = bad[0]
            self.fail(f"{len(bad)} of {len(outcomes)} shows ended badly, the first with "
                      f"status {status}, stdout {stdout!r}, stderr {stderr!r}")


if __name__ == "__main__":
    unittest.main()
