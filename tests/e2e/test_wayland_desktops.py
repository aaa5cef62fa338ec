"""The show's Wayland window under the compositors of the desktops and
kiosks that people run, each nested in an X server of its own and read back
from its root: both pictures exact at
the output's own pixels, Alt+Enter out of full screen and back where the
compositor lets a window leave it, the compositor's close, and the
compositor killed under the show.

cage's headless backend is not among them: there any window that covers the
whole output reads back black with grim, the show's or an image viewer's,
while one a row short of it is exact (see the README)."""
import time
import unittest

from harness import oracle, show_process, timing, wayland
from harness.oracle import BMP, PCX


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


class MutterScaled(Mutter):
    scale = 2


class Kwin(DesktopChecks, unittest.TestCase):
    kind = "kwin"
    close_key = "alt+F4"


class KwinScaled(Kwin):
    scale = 2


class Weston(DesktopChecks, unittest.TestCase):
    kind = "weston"


class WestonKiosk(DesktopChecks, unittest.TestCase):
    kind = "weston-kiosk"
    toggles = False


class Cage(DesktopChecks, unittest.TestCase):
    kind = "cage"
    size = (1024, 768)
    toggles = False


if __name__ == "__main__":
    unittest.main()
