"""Where the screen goes on a 1920 x 1080 display, which is wider than 4:3:
in the middle, black on both sides, every screen pixel the same size; and
in a window after Alt+Enter."""
import os
import time
import unittest

from Xlib import X

from PIL import Image

from harness import oracle, timing, x11
from harness.oracle import Area, BMP, PCX, SCREEN_HEIGHT, SCREEN_WIDTH


def coverages(line):
    """Along a line of display pixels across a black and white pattern of
    single screen pixels, how much each screen pixel covers: the display
    pixels wholly its colour, and its share of the blended ones on either
    side. Also the greatest number of blended pixels between two."""
    segments = []  # [colour, length] for a run of one colour, [None, values] for a blend
    for value in line:
        if value in (0, 255):
            if segments and segments[-1][0] == value:
                segments[-1][1] += 1
            else:
                segments.append([value, 1])
        elif segments and segments[-1][0] is None:
            segments[-1][1].append(value)
        else:
            segments.append([None, [value]])

    def share(colour, blend):
        return sum(value / 255 if colour == 255 else 1 - value / 255 for value in blend)

    spans = []
    for index, (colour, length) in enumerate(segments):
        if colour is None:
            continue
        span = length
        for neighbour in (index - 1, index + 1):
            if 0 <= neighbour < len(segments) and segments[neighbour][0] is None:
                span += share(colour, segments[neighbour][1])
        spans.append(span)
    blends = [len(values) for colour, values in segments if colour is None]
    return spans, max(blends, default=0)


class Checkerboard:
    """A checkerboard of black and white screen pixels on a display of
    `display_size`, mixed into a ServerTestCase: every screen pixel the
    same size, each blend within the tolerance."""

    def test_every_screen_pixel_the_same_size(self):
        # On 1920 x 1080: 4.5 display columns and 5.4 display rows each,
        # all alike, whatever nearest-neighbour would make of them (4 or 5,
        # 5 or 6).
        area = oracle.screen_area(*self.display_size)
        folder = self.folder()
        board = Image.new("P", (SCREEN_WIDTH, SCREEN_HEIGHT))
        board.putpalette([0, 0, 0, 255, 255, 255] + [0] * 762)
        board.putdata([(x + y) % 2 for y in range(SCREEN_HEIGHT) for x in range(SCREEN_WIDTH)])
        board.save(os.path.join(folder, PCX))
        picture = oracle.Picture.from_file(os.path.join(folder, PCX))
        show = self.show(folder)
        show.wait_for(self.server.expect(picture, area))
        shot = self.server.screenshot().convert("L")
        pixels = shot.load()
        for label, line, scale in (
                ("across", [pixels[x, area.centre(0, 100)[1]] for x in range(area.x, area.x + area.width)],
                 area.width / SCREEN_WIDTH),
                ("down", [pixels[area.centre(160, 0)[0], y] for y in range(area.y, area.y + area.height)],
                 area.height / SCREEN_HEIGHT)):
            with self.subTest(label):
                spans, most_blended = coverages(line)
                self.assertEqual(len(spans), SCREEN_WIDTH if label == "across" else SCREEN_HEIGHT)
                self.assertLessEqual(most_blended, 1, "one blended line between two pixels")
                # A bilinear blend weighs by where the line's centre falls,
                # which is close to, not quite, the area each side covers;
                # nearest-neighbour would be off by half a line or more.
                self.assertLess(max(abs(span - scale) for span in spans), 0.1, spans[:12])
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp, area))
        self.server.type("space")
        self.assertSignature(show)


class OddDisplay(Checkerboard, x11.ServerTestCase):
    """1918 x 1078, as a tiling window manager's tile with a border of one
    pixel: neither scale is whole, and each is off the server's fixed
    point by as much as it gets across a tile."""

    display_size = (1918, 1078)


class WideDisplay(Checkerboard, x11.ServerTestCase):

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

        # The window can be given any size: the picture keeps 4:3 in it,
        # and its pixels, however far from the window's corner.
        cases = [
            ("wide", (640, 300, 800, 400), Area(640 + 133, 300, 533, 400)),
            ("tall", (640, 300, 500, 700), Area(640, 300 + 162, 500, 375)),
            ("a tiling window manager's tile", (7, 7, 1906, 1066), Area(7 + 242, 7, 1421, 1066)),
            ("4:3", (640, 300, 960, 720), Area(640, 300, 960, 720)),
        ]
        for label, (x, y, width, height), area in cases:
            with self.subTest(label):
                window.configure(x=x, y=y, width=width, height=height)
                server.display.sync()
                show.wait_for(server.expect(self.pcx, area))

        server.type("space")
        show.wait_for(server.expect(self.bmp, Area(640, 300, 960, 720)))
        server.type("space")
        self.assertSignature(show)

    def test_alt_enter_typed_before_the_first_picture(self):
        # Typed while the first picture cannot be read yet (a FIFO with no
        # writer), the keys wait until the show has read the keymap: Alt
        # still holds for the Enter that went down inside it.
        server = self.server
        folder = self.folder({BMP: BMP})
        fifo = os.path.join(folder, PCX)
        os.mkfifo(fifo)
        show = self.show(folder)
        window = show.window()
        deadline = time.monotonic() + timing.PATIENCE
        while window.get_attributes().map_state != X.IsViewable:
            self.assertLess(time.monotonic(), deadline, "the window is never shown")
            time.sleep(0.005)
        server.press("Alt_L", "Return")
        with open(os.path.join(oracle.SAMPLES, PCX), "rb") as picture, open(fifo, "wb") as writer:
            writer.write(picture.read())
        show.wait_for(server.expect(self.pcx, self.window))
        server.type("space")
        show.wait_for(server.expect(self.bmp, self.window))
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
        bad = [outcome for outcome in outcomes if outcome[:2] != (0, oracle.SIGNATURE)]
        if bad:
            status, stdout, stderr = bad[0]
            self.fail(f"{len(bad)} of {len(outcomes)} shows ended badly, the first with "
                      f"status {status}, stdout {stdout!r}, stderr {stderr!r}")


if __name__ == "__main__":
    unittest.main()
