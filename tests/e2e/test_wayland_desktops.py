"""The show's Wayland window under the compositors of the desktops and
kiosks that people run, each nested in an X server of its own and read back
from its root: both pictures exact at
the output's own pixels, Alt+Enter out of full screen and back where the
compositor lets a window leave it, the compositor's close, and the
compositor killed under the show.

cage's headless backend is not among them: there any window that covers the
whole output reads back black with grim, the show's or an image viewer's,
while one a row short of it is exact (see the README)."""
import copy
import os
import signal
import subprocess
import tempfile
import time
import unittest

import numpy
from PIL import Image, ImageChops

import processes

from harness import oracle, show_process, timing, wayland
from harness.oracle import BMP, PCX

import rooms


class DesktopChecks:
    """The checks, for the compositor `kind` with an output of `size` at
    `scale`; `toggles`: Alt+Enter takes the window out of full screen there;
    `close_key`: the compositor's own binding that closes a window;
    `stale_cursor`: the compositor may draw an arrow of its own in the
    output's top-left corner, over the black around the picture, where a
    window comes under a pointer that does not move, or comes back to full
    screen (mutter 43, though the show hides the pointer at every enter):
    there only the picture's own area is compared."""

    kind = None
    size = (1920, 1080)
    scale = 1
    toggles = True
    close_key = None
    stale_cursor = False
    # The compositor draws no decorations (no xdg-decoration): out of full
    # screen the window draws its own, with libdecor's cairo plugin.
    decorates_itself = False

    @classmethod
    def setUpClass(cls):
        show_process.check_environment()
        cls.pcx = oracle.sample(PCX)
        cls.bmp = oracle.sample(BMP)
        cls.compositor = wayland.NestedCompositor(cls.kind, cls.size, cls.scale)
        cls.addClassCleanup(cls.compositor.close)

    def setUp(self):
        show_process.wait_until_clear(self.compositor, [self.expect(picture) for picture in (self.pcx, self.bmp)])

    def expect(self, picture, compositor=None):
        """What `compositor` shows of `picture`: the whole output, or where
        a stale arrow may stay, the picture's own area."""
        compositor = self.compositor if compositor is None else compositor
        if not self.stale_cursor:
            return compositor.expect(picture)
        area = oracle.screen_area(*self.size)
        return compositor.expectations(picture, oracle.Area(0, 0, area.width, area.height), self.size,
                                       (area.x, area.y, area.width, area.height))

    def show(self, compositor=None):
        compositor = self.compositor if compositor is None else compositor
        folder = wayland.picture_folder(compositor)
        show = wayland.WaylandShow(compositor, folder)
        self.addCleanup(show.__exit__, None, None, None)
        return show

    def assertQuietEnd(self, show):
        status, stdout, stderr = show.finish()
        self.assertEqual((status, stdout, stderr), (0, b"", b""))

    def test_both_pictures_then_signature(self):
        show = self.show()
        show.wait_for(self.expect(self.pcx))
        self.compositor.key("a")
        show.wait_for(self.expect(self.bmp))
        self.compositor.key("b")
        status, stdout, stderr = show.finish()
        self.assertEqual((stdout, status), (oracle.SIGNATURE, 0), f"standard error: {stderr!r}")

    def test_full_screen_and_back(self):
        if not self.toggles:
            self.skipTest(f"{self.kind} keeps every window full screen")
        show = self.show()
        full = self.expect(self.pcx)
        show.wait_for(full)
        self.compositor.key("alt+Return")
        deadline = time.monotonic() + timing.PATIENCE
        while full.matches(self.compositor.screenshot()):
            self.assertLess(time.monotonic(), deadline, "Alt+Enter left the window full screen")
            time.sleep(0.05)
        self.compositor.key("alt+Return")
        show.wait_for(full)
        self.compositor.key("space")
        show.wait_for(self.expect(self.bmp))
        self.compositor.key("space")
        self.assertEqual(show.finish()[:2], (0, oracle.SIGNATURE))

    # libdecor's cairo plugin: a title bar 24 units high above the window,
    # its close button 16 units in from the right.
    title_height = 24
    close_button = 16

    def window_at(self, show, picture, elsewhere_than=None):
        """Where the top-left corner of the 640 x 480 window that shows
        `picture` is on the output, in its pixels, once it is there (and
        not at `elsewhere_than`). Its top rows may lie under a panel's
        shadow (weston's), or under a stale arrow (mutter's, in the
        output's corner): it is found by a row below them, and compared
        from there down."""
        width, height = 640 * self.scale, 480 * self.scale
        inside = self.compositor.expect(picture, size=(width, height))
        shadow = next(y for y in range(32 * self.scale, height) if inside.row(y)[1])
        row = inside.row(shadow)[0]
        below = (0, shadow, width, height)
        image, exact = inside.image.crop(below), inside.exact.crop(below)
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            shot = self.compositor.screenshot()
            data = shot.tobytes()
            line = 3 * shot.width
            for y in range(shadow, shot.height - height + shadow + 1):
                x = data.find(row, y * line, (y + 1) * line)
                while x >= 0 and (x - y * line) % 3 != 0:
                    x = data.find(row, x + 1, (y + 1) * line)
                if x < 0:
                    continue
                corner = ((x - y * line) // 3, y - shadow)
                part = shot.crop((corner[0], y, corner[0] + width, corner[1] + height))
                difference = ImageChops.difference(part, image)
                if (corner != elsewhere_than and ImageChops.multiply(difference, exact).getbbox() is None
                        and difference.point(lambda v: 255 if v > oracle.BLEND_TOLERANCE else 0).getbbox() is None):
                    return corner
            self.assertTrue(show.running(), "the show ended")
            self.assertLess(time.monotonic(), deadline, f"no 640 x 480 window shows {picture.label}")
            time.sleep(0.05)

    def title_bar(self, corner):
        """The band above the window at `corner`, as high as a title bar:
        whether it is one, of one dark colour with the title's light
        letters in the middle."""
        x, y = corner
        height = self.title_height * self.scale
        band = self.compositor.screenshot().crop((x, y - height, x + 640 * self.scale, y))
        colours = sorted(band.getcolors(band.width * band.height), reverse=True)
        count, background = colours[0]
        middle = band.crop((band.width // 3, 0, 2 * band.width // 3, band.height))
        letters = [colour for _, colour in middle.getcolors(middle.width * middle.height) if min(colour) >= 200]
        return count >= 0.7 * band.width * band.height and max(background) < 64 and bool(letters)

    def test_title_bar_of_its_own(self):
        # Out of full screen: a title bar above the window; dragged by it,
        # the window moves; its close button ends the show.
        if not self.decorates_itself:
            self.skipTest(f"{self.kind} draws the decorations of its windows")
        show = self.show()
        show.wait_for(self.expect(self.pcx))
        # libdecor is loaded once the window leaves full screen, not before.
        self.assertFalse([o for o in rooms.mapped_objects(show.process.pid) if o.startswith("libdecor")])
        self.compositor.key("alt+Return")
        corner = self.window_at(show, self.pcx)
        self.assertTrue(self.title_bar(corner), f"no title bar above the window at {corner}")
        self.assertIn("libdecor-cairo.so", rooms.mapped_objects(show.process.pid))
        x, y = corner
        title = y - self.title_height * self.scale // 2
        # Towards the middle of the output, where the window stays whole;
        # at scale 2 it is nearly as high as the output, and moves across.
        width, height = self.size
        down = 100 if height - (480 + self.title_height) * self.scale >= 200 else 0
        by = (150 if x + 320 * self.scale < width // 2 else -150, down if y + 240 * self.scale < height // 2 else -down)
        self.compositor.drag((x + 200 * self.scale, title), by)
        moved = self.window_at(show, self.pcx, elsewhere_than=corner)
        self.assertEqual(moved, (x + by[0], y + by[1]))
        self.assertTrue(self.title_bar(moved))
        self.compositor.click(moved[0] + (640 - self.close_button) * self.scale,
                              moved[1] - self.title_height * self.scale // 2)
        self.assertQuietEnd(show)

    def test_no_plugin_no_title_bar(self):
        # Without a plugin to draw them, no decorations: the window as it
        # was before there were any, and nothing said of it.
        if not self.decorates_itself:
            self.skipTest(f"{self.kind} draws the decorations of its windows")
        empty = tempfile.mkdtemp(prefix="no-plugins-", dir=self.compositor.session.home)
        self.compositor.session.give(empty)
        show = wayland.WaylandShow(self.compositor, wayland.picture_folder(self.compositor),
                                   {"LIBDECOR_PLUGIN_DIR": empty})
        self.addCleanup(show.__exit__, None, None, None)
        show.wait_for(self.expect(self.pcx))
        self.compositor.key("alt+Return")
        corner = self.window_at(show, self.pcx)
        self.assertFalse(self.title_bar(corner))
        self.compositor.key("alt+Return")
        show.wait_for(self.expect(self.pcx))
        self.compositor.key("space")
        show.wait_for(self.expect(self.bmp))
        self.compositor.key("space")
        self.assertEqual(show.finish(), (0, oracle.SIGNATURE, b""))

    def test_kept_full_screen(self):
        # A kiosk keeps its window full screen: Alt+Enter leaves it as it
        # is, and draws no decorations around it.
        if self.toggles:
            self.skipTest(f"{self.kind} lets a window leave full screen")
        show = self.show()
        show.wait_for(self.expect(self.pcx))
        self.compositor.key("alt+Return")
        show.holds(self.expect(self.pcx), 1.0)
        self.compositor.key("space")
        show.wait_for(self.expect(self.bmp))
        self.compositor.key("space")
        self.assertEqual(show.finish(), (0, oracle.SIGNATURE, b""))

    def test_closed_by_the_compositor(self):
        if self.close_key is None:
            self.skipTest(f"{self.kind} has no binding that closes a window")
        show = self.show()
        show.wait_for(self.expect(self.pcx))
        self.compositor.key(self.close_key)
        self.assertQuietEnd(show)

    def test_compositor_killed(self):
        # A compositor of its own: the others' stays for the other checks.
        compositor = wayland.NestedCompositor(self.kind, self.size, self.scale)
        self.addCleanup(compositor.close)
        show = self.show(compositor)
        show.wait_for(self.expect(self.pcx, compositor))
        compositor.kill()
        status, stdout, stderr = show.finish()
        lines = stderr.decode().splitlines()
        self.assertEqual((status, stdout, len(lines)), (1, b"", 1), stderr)
        self.assertTrue(lines[0].startswith("diaporama: "), lines)


class Mutter(DesktopChecks, unittest.TestCase):
    kind = "mutter"
    close_key = "alt+F4"
    stale_cursor = True
    decorates_itself = True


class MutterScaled(Mutter):
    scale = 2


class Kwin(DesktopChecks, unittest.TestCase):
    kind = "kwin"
    close_key = "alt+F4"


class KwinScaled(Kwin):
    scale = 2


class Weston(DesktopChecks, unittest.TestCase):
    kind = "weston"
    decorates_itself = True


class WestonKiosk(DesktopChecks, unittest.TestCase):
    kind = "weston-kiosk"
    toggles = False


class Cage(DesktopChecks, unittest.TestCase):
    kind = "cage"
    size = (1024, 768)
    toggles = False


class MutterFractional(unittest.TestCase):
    """mutter headless at its 175 % step (1.7391: 1920 x 1080 pixels for
    1104 x 621 of its units), read back through its screen cast. mutter
    shows a full-screen buffer of the output's pixels through a viewport
    one column to the left from column 960 on (the last one black): a
    reference client of libwayland alone (reference_buffer.cpp) shows
    which column of its buffer each column of the output shows. Both
    pictures must be what mutter makes of an exact buffer that way (and
    exact, should mutter show the reference as it is)."""

    size = (1920, 1080)
    scale = 1.7391

    @classmethod
    def setUpClass(cls):
        show_process.check_environment()
        cls.compositor = wayland.HeadlessMutter(cls.size, cls.scale)
        cls.addClassCleanup(cls.compositor.close)

    def shown_columns(self):
        """Which column of the reference's buffer each column of the
        output shows, -1 for none; once the reference is on the output."""
        program = os.environ["REFERENCE_BUFFER"]
        reference = self.compositor.session.start([program], environment=self.compositor.environment,
                                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        try:
            row = self.size[1] // 2
            deadline = time.monotonic() + timing.PATIENCE
            while True:
                line = numpy.asarray(self.compositor.screenshot(), dtype=numpy.int64)[row]
                columns = line[:, 0] + (line[:, 1] + 16) // 32 * 256
                columns[(line[:, 2] != row % 256) | (columns >= self.size[0])] = -1
                # Most columns its own, give or take one: the reference.
                if numpy.count_nonzero(numpy.abs(columns - numpy.arange(self.size[0])) <= 1) > 0.9 * self.size[0]:
                    return columns
                self.assertIsNone(reference.poll(), "the reference client ended")
                self.assertLess(time.monotonic(), deadline, "the reference buffer never showed")
                time.sleep(0.1)
        finally:
            processes.end(reference)

    @staticmethod
    def as_shown(expectation, columns):
        """`expectation` as the output shows it where each column shows
        the buffer's column `columns` gives (black where none)."""
        shown = copy.copy(expectation)
        image = numpy.asarray(expectation.image)
        exact = numpy.asarray(expectation.exact)
        some = columns >= 0
        shown_image = numpy.zeros_like(image)
        shown_image[:, some] = image[:, columns[some]]
        shown_exact = numpy.full_like(exact, 255)
        shown_exact[:, some] = exact[:, columns[some]]
        shown.image = Image.fromarray(shown_image)
        shown.exact = Image.fromarray(shown_exact)
        shown.label = f"{expectation.label}, as mutter shows the reference"
        return shown

    def test_pictures_as_mutter_shows_a_reference_buffer(self):
        columns = self.shown_columns()
        own = numpy.array_equal(columns, numpy.arange(self.size[0]))
        # The second picture under the first one's name, as a PCX of its
        # own: nothing can be typed into a headless mutter.
        folder = wayland.picture_folder(self.compositor, {PCX: PCX})
        other = wayland.picture_folder(self.compositor, {})
        with Image.open(os.path.join(oracle.SAMPLES, BMP)) as picture:
            picture.save(os.path.join(other, PCX))
        self.compositor.session.give(os.path.join(other, PCX))
        for pictures in (folder, other):
            with self.subTest(picture=pictures):
                picture = oracle.Picture.from_file(os.path.join(pictures, PCX))
                expectation = self.compositor.expect(picture)
                with wayland.WaylandShow(self.compositor, pictures) as show:
                    show.wait_for(expectation if own else self.as_shown(expectation, columns))
                    show.signal(signal.SIGTERM)
                    self.assertEqual(show.finish(), (0, b"", b""))


if __name__ == "__main__":
    unittest.main()
