"""The show's own Wayland window, in a headless sway: both pictures exact at
the output's real pixels, typed keys, Alt+Enter, key repeat, and every way
the show can be ended there."""
import signal
import time
import unittest

from harness import oracle, show_process, timing, wayland
from harness.oracle import PCX

import rooms


class WaylandWindow(wayland.CompositorTestCase):

    def test_both_pictures_then_signature(self):
        show = self.show()
        show.wait_for(self.compositor.expect(self.pcx))
        self.compositor.type("a")
        show.wait_for(self.compositor.expect(self.bmp))
        show.holds(self.compositor.expect(self.bmp), 0.3)
        self.compositor.type("b")
        self.assertSignature(show)

    def test_maps_what_a_wayland_window_needs_and_nothing_else(self):
        show = self.show()
        show.wait_for(self.compositor.expect(self.pcx))
        objects = rooms.mapped_objects(show.process.pid)
        self.assertIn("diaporama-wayland.so", objects)
        for library in ("diaporama-x11.so", "diaporama-terminal.so", "libxcb", "libX11",
                        "libEGL", "libGL", "libdecor", *rooms.TERMINAL_LIBRARIES):
            self.assertFalse([o for o in objects if o.startswith(library)], objects)
        if not timing.FACTOR > 1:  # the sanitizers bring their own runtimes
            self.assertLessEqual(len(objects), rooms.MOST_OBJECTS, objects)
        show.signal(signal.SIGTERM)
        self.assertQuietEnd(show)

    def test_full_screen_from_the_first_frame(self):
        # What the show asked of the compositor, as libwayland logs it: full
        # screen before the window's first commit, and one buffer only, at
        # the output's size: no frame of another size, none before the
        # picture. (sway makes a window full screen only once it has shown
        # a frame; a first frame at a size of the show's own would show.)
        show = self.show(extra={"WAYLAND_DEBUG": "client"})
        show.wait_for(self.compositor.expect(self.pcx))
        show.holds(self.compositor.expect(self.pcx), 0.3)
        show.signal(signal.SIGTERM)
        status, _, stderr = show.finish()
        self.assertEqual(status, 0)
        requests = [line.split("-> ", 1)[1] for line in stderr.decode().splitlines() if "-> " in line]
        first_commit = next(i for i, r in enumerate(requests) if ".commit()" in r)
        self.assertTrue(any("xdg_toplevel" in r and ".set_fullscreen(" in r
                            for r in requests[:first_commit]), requests[:first_commit + 1])
        buffers = [r for r in requests if "wl_shm_pool" in r and ".create_buffer(" in r]
        self.assertEqual(len(buffers), 1, buffers)
        self.assertIn(", 0, 1920, 1080, 7680, ", buffers[0])

    def test_keys_that_end_both_waits(self):
        # DOS gives these two characters, 0 and the key's code: one press
        # answers both waits.
        for key, modifier in (("Left", None), ("F1", None), ("Delete", None), ("Tab", "shift")):
            with self.subTest(key=key, modifier=modifier):
                show = self.show()
                show.wait_for(self.compositor.expect(self.pcx))
                self.compositor.key(key, modifier)
                self.assertSignature(show)

    def test_full_screen_and_window(self):
        compositor = self.compositor
        show = self.show()
        show.wait_for(compositor.expect(self.pcx))
        compositor.key("Return", "alt")
        window = self.wait_for_window(show, full_screen=False)
        self.assertLess((window["window_rect"]["width"], window["window_rect"]["height"]),
                        compositor.size)
        self.assertWindowShows(show, window, self.pcx)

        compositor.key("Return", "alt")
        self.wait_for_window(show, full_screen=True)
        show.wait_for(compositor.expect(self.pcx))
        compositor.type("x")
        show.wait_for(compositor.expect(self.bmp))
        compositor.type("x")
        self.assertSignature(show)

    def test_held_key_repeats(self):
        # Wayland leaves key repeat to the client: held past sway's delay
        # (600 ms), the key types again and ends the second wait while it is
        # still down. A key pressed once does not (the first test holds the
        # second picture after one).
        show = self.show()
        show.wait_for(self.compositor.expect(self.pcx))
        holding = self.compositor.hold("space", 3.0)
        self.addCleanup(holding.wait)
        self.addCleanup(holding.kill)
        pressed = time.monotonic()
        self.assertSignature(show, timeout=2.5)
        held = time.monotonic() - pressed
        self.assertIsNone(holding.poll(), "the key was released before the show ended")
        self.assertGreater(held, 0.5)

    def test_ended_by_the_user(self):
        cases = (
            ("the compositor closes the window", self.compositor.close_window),
            ("SIGTERM", lambda show: show.signal(signal.SIGTERM)),
            ("SIGINT", lambda show: show.signal(signal.SIGINT)),
        )
        for label, end in cases:
            for picture in (self.pcx, self.bmp):
                with self.subTest(label, at=picture.label):
                    show = self.show()
                    show.wait_for(self.compositor.expect(self.pcx))
                    if picture is self.bmp:
                        self.compositor.type("a")
                        show.wait_for(self.compositor.expect(self.bmp))
                    if end == self.compositor.close_window:
                        end()
                    else:
                        end(show)
                    self.assertQuietEnd(show)
                    self.assertEqual(self.compositor.windows(), [])


class FloatingWindow(wayland.CompositorTestCase):
    """sway with a rule that floats the show's window: out of full screen,
    sway's configure has no state and only the full-screen size, so the
    size is the show's own, 640 x 480; a size given to the window after
    that (by a resize, as by a drag) is kept."""

    config = 'for_window [app_id="diaporama"] floating enable, border none\n'

    def test_full_screen_and_window(self):
        show = self.show()
        show.wait_for(self.compositor.expect(self.pcx))
        self.compositor.key("Return", "alt")
        for size, resize in (((640, 480), None), ((800, 500), "resize set 800 500, move position 10 10")):
            if resize is not None:
                self.compositor.sway.swaymsg('[app_id="diaporama"]', resize)
            self.assertWindowShows(show, self.wait_for_window(show, False, size), self.pcx)
        self.compositor.key("Return", "alt")
        self.wait_for_window(show, full_screen=True)
        show.wait_for(self.compositor.expect(self.pcx))
        self.compositor.type("x")
        show.wait_for(self.compositor.expect(self.bmp))
        self.compositor.type("x")
        self.assertSignature(show)


class ScaledOutput(wayland.CompositorTestCase):
    """An output at scale 2: the window is 960 x 540 in the compositor's
    units, and drawn in the output's own 1920 x 1080 pixels, never in more
    of them."""

    output_scale = 2

    def test_picture_at_the_real_pixels(self):
        show = self.show(extra={"WAYLAND_DEBUG": "client"})
        show.wait_for(self.compositor.expect(self.pcx))
        self.compositor.type("a")
        show.wait_for(self.compositor.expect(self.bmp))
        self.compositor.type("b")
        status, stdout, stderr = show.finish()
        self.assertEqual((stdout, status), (oracle.SIGNATURE, 0))
        # What the show asked of the compositor, as libwayland logs it.
        buffers = [line.split("create_buffer(", 1)[1].split(", ")[2:4]
                   for line in stderr.decode().splitlines() if ".create_buffer(" in line]
        self.assertTrue(buffers)
        for width, height in buffers:
            self.assertLessEqual((int(width), int(height)), self.output_size, buffers)


class FractionalOutput(ScaledOutput):
    """An output at scale 1.5, in a compositor without the fractional-scale
    protocol (sway 1.7): the window is 1280 x 720 in the compositor's units,
    which would draw a buffer of the next whole scale smaller; drawn at the
    scale that the output's logical size tells, through a viewport, it is
    exact at the output's own pixels too."""

    output_scale = 1.5


class ShrunkOutput(ScaledOutput):
    """An output at scale 0.5: the window is 3840 x 2160 in the compositor's
    units, drawn in the output's 1920 x 1080 pixels, not in four times as
    many that the compositor would scale down again."""

    output_scale = 0.5


class TwoOutputs(wayland.CompositorTestCase):
    """Two outputs of the same logical size, 1920 x 1080 at scale 1 (which
    has the focus) and 3840 x 2160 at scale 2: sway says which one the
    window is on only once it has shown a frame, and the show commits no
    buffer at the other's scale."""

    outputs = 2
    config = "output HEADLESS-2 resolution 3840x2160 scale 2 position 1920 0\nfocus output HEADLESS-1\n"

    def test_no_buffer_at_the_other_outputs_scale(self):
        show = self.show(extra={"WAYLAND_DEBUG": "client"})
        show.wait_for(self.compositor.expect(self.pcx))
        self.compositor.type("a")
        show.wait_for(self.compositor.expect(self.bmp))
        self.compositor.type("b")
        status, stdout, stderr = show.finish()
        self.assertEqual((stdout, status), (oracle.SIGNATURE, 0))
        requests = [line.split("-> ", 1)[1] for line in stderr.decode().splitlines() if "-> " in line]
        scales = {r.split("set_buffer_scale(", 1)[1].rstrip(")") for r in requests if ".set_buffer_scale(" in r}
        buffers = {tuple(r.split("create_buffer(", 1)[1].split(", ")[2:4]) for r in requests if ".create_buffer(" in r}
        self.assertEqual((scales, buffers), ({"1"}, self.buffers))

    buffers = {("1920", "1080")}


class ThreeOutputs(TwoOutputs):
    """Three outputs: 2560 x 1440 at scale 1 first, then the two of the
    same logical size, 3840 x 2160 at scale 2 and 1920 x 1080 at scale 1,
    which has the focus. The first buffer is the first output's size;
    sway's full-screen size is then both others': the show waits for sway
    to say which, and draws at scale 1."""

    outputs = 3
    config = ("output HEADLESS-1 resolution 2560x1440\n"
              "output HEADLESS-2 resolution 3840x2160 scale 2 position 2560 0\n"
              "output HEADLESS-3 resolution 1920x1080 scale 1 position 4480 0\nfocus output HEADLESS-3\n")
    read_back = "HEADLESS-3"
    buffers = {("2560", "1440"), ("1920", "1080")}


class NoKeyboard(wayland.CompositorTestCase):
    """A seat with no keyboard at all: the picture still shows, and a
    signal still ends the show."""

    keyboard = False

    def test_picture_then_a_signal(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number):
                show = self.show()
                show.wait_for(self.compositor.expect(self.pcx))
                show.holds(self.compositor.expect(self.pcx), 0.3)
                show.signal(number)
                self.assertQuietEnd(show)


class LostCompositor(unittest.TestCase):

    def test_compositor_killed_at_a_wait(self):
        show_process.check_environment()
        compositor = wayland.Compositor()
        self.addCleanup(compositor.close)
        show = wayland.WaylandShow(compositor, wayland.picture_folder(compositor))
        self.addCleanup(show.__exit__, None, None, None)
        show.wait_for(compositor.expect(oracle.sample(PCX)))
        compositor.sway.process.kill()
        killed = time.monotonic()
        status, stdout, stderr = show.finish()
        ended = time.monotonic() - killed
        self.assertEqual(status, 1)
        self.assertEqual(stdout, b"")
        lines = stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, stderr)
        self.assertTrue(lines[0].startswith("diaporama: "), lines)
        self.assertLess(ended, timing.scaled(0.5))


if __name__ == "__main__":
    unittest.main()
