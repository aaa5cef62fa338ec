"""Two monitors that X reports as RandR 1.5 monitors of one output (as
docks and some drivers do): the show covers exactly the monitor under the
pointer, whichever it is, and leaves the other as it was. Three monitors
of different sizes whose tops are not all at y = 0, under window managers
that choose full screen's monitor themselves: jwm, which takes the monitor
that a window was placed on, and herbstluftwm, which takes the focused
one."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import show_process, timing, x11

import test_window_managers as managers


BACKGROUND = (0x33, 0x66, 0x99)


class TwoMonitors(x11.ServerTestCase):

    display_size = (1920, 1080)
    monitors = {"left": (0, 0, 960, 1080), "right": (960, 0, 960, 1080)}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        environment = {"DISPLAY": cls.server.name, "PATH": "/usr/bin:/bin"}
        for name, (x, y, width, height), output in (("left", cls.monitors["left"], "screen"),
                                                    ("right", cls.monitors["right"], "none")):
            subprocess.run(["xrandr", "--setmonitor", name, f"{width}/254x{height}/286+{x}+{y}",
                            output], env=environment, check=True, capture_output=True)
        listing = subprocess.run(["xrandr", "--listmonitors"], env=environment, check=True,
                                 capture_output=True, text=True).stdout
        assert "Monitors: 2" in listing, listing
        # What the show must leave alone is a colour of its own.
        root = cls.server.root
        root.change_attributes(background_pixel=0x336699)
        root.clear_area()
        cls.server.display.sync()

    def test_covers_the_monitor_under_the_pointer(self):
        for side, other in (("left", "right"), ("right", "left")):
            with self.subTest(side):
                x, y, width, height = self.monitors[side]
                self.server.pointer = (x + width // 2, y + height // 2)
                self.addCleanup(setattr, self.server, "pointer", (960, 540))
                show = self.show()
                show.wait_for(self.server.expect_in_window(self.pcx, self.monitors[side]))
                self.assertEqual(self.server.window_geometry(show.window()), self.monitors[side])
                ox, oy, owidth, oheight = self.monitors[other]
                untouched = self.server.screenshot().crop((ox, oy, ox + owidth, oy + oheight))
                self.assertEqual(untouched.getextrema(), tuple((c, c) for c in BACKGROUND))
                self.server.type("space")
                show.wait_for(self.server.expect_in_window(self.bmp, self.monitors[side]))
                self.server.type("space")
                self.assertSignature(show)


def set_monitors(server, monitors):
    """RandR 1.5 monitors of the one output of `server`, the first on the
    output itself, the others on none."""
    environment = {"DISPLAY": server.name, "PATH": "/usr/bin:/bin"}
    for index, (name, (x, y, width, height)) in enumerate(monitors.items()):
        subprocess.run(["xrandr", "--setmonitor", name, f"{width}/254x{height}/286+{x}+{y}",
                        "screen" if index == 0 else "none"], env=environment, check=True, capture_output=True)
    listing = subprocess.run(["xrandr", "--listmonitors"], env=environment, check=True,
                             capture_output=True, text=True).stdout
    assert f"Monitors: {len(monitors)}" in listing, listing


class ThreeMonitors:
    """Three monitors of different sizes, set before the window manager
    starts (as it finds them at a login): mixed into a window manager's
    session."""

    display_size = (3200, 1968)
    monitors = {"first": (0, 0, 1920, 1200), "second": (1920, 176, 1280, 1024), "third": (0, 1200, 1024, 768)}

    @classmethod
    def prepare_server(cls):
        set_monitors(cls.server, cls.monitors)

    def setUp(self):
        self.wait_until_at_rest()
        show_process.wait_until_clear(self.server, [self.server.expect_in_window(picture, monitor)
                                                    for picture in (self.pcx, self.bmp)
                                                    for monitor in self.monitors.values()])

    def point_at(self, name):
        x, y, width, height = self.monitors[name]
        self.server.pointer = (x + width // 2, y + height // 2)
        self.addCleanup(setattr, self.server, "pointer", (960, 600))

    def assertFullScreenOn(self, show, name):
        """The show's window covers monitor `name` exactly, with the picture,
        once the window manager has let it be for a moment, and has the
        keyboard: the window it is. (A show that kept asking, or a window
        manager that kept moving it, would never let it be.)"""
        monitor = self.monitors[name]
        expectation = self.server.expect_in_window(self.pcx, monitor)
        window = self.shown(show, expectation)
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            try:
                show.holds(expectation, 0.5)
                break
            except AssertionError:
                self.assertLess(time.monotonic(), deadline, "the window never stays on its monitor")
                show.wait_for(expectation)
        self.assertEqual(self.server.window_geometry(window), monitor)
        return window

    def windowed_geometry(self, window, name):
        """The window's place once it is out of full screen, 640 x 480 and
        within monitor `name`."""
        x, y, width, height = self.monitors[name]
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            left, top, columns, rows = geometry = self.server.window_geometry(window)
            if (columns, rows) == (640, 480) and x <= left and left + columns <= x + width \
                    and y <= top and top + rows <= y + height:
                return geometry
            self.assertLess(time.monotonic(), deadline, f"the window is {geometry}, not 640 x 480 on {name}")
            time.sleep(0.05)


class JwmThreeMonitors(ThreeMonitors, managers.WindowManagerSession, x11.ServerTestCase):
    """jwm makes a window full screen on the monitor that holds the corner
    of the frame it placed: the show moves its window to the pointer's
    monitor, and asks again."""

    commands = (("jwm",),)

    def test_full_screen_on_the_pointers_monitor(self):
        for name in ("second", "third", "first"):
            with self.subTest(name):
                self.wait_until_at_rest()
                self.point_at(name)
                with x11.Show(self.server, self.folder()) as show:
                    self.shows_on(show, name)

    def shows_on(self, show, name):
        """Full screen on monitor `name`, out of it and back, still there,
        and two keys to the signature."""
        window = self.assertFullScreenOn(show, name)
        self.server.press("Alt_L", "Return")
        show.wait_for(self.server.expect_in_window(self.pcx, self.windowed_geometry(window, name)))
        self.server.press("Alt_L", "Return")
        self.assertFullScreenOn(show, name)
        self.server.type("space")
        show.wait_for(self.server.expect_in_window(self.bmp, self.monitors[name]))
        self.server.type("space")
        self.assertSignature(show)


class HerbstluftwmThreeMonitors(ThreeMonitors, managers.WindowManagerSession, x11.ServerTestCase):
    """herbstluftwm with detect_monitors puts every window, full screen or
    not, on the focused monitor, whichever holds the pointer: the show
    keeps to that rule, and asks no more once it has seen it."""

    @classmethod
    def setUpClass(cls):
        cls.configuration = tempfile.mkdtemp(prefix="diaporama-herbstluftwm-")
        cls.addClassCleanup(shutil.rmtree, cls.configuration, True)
        path = os.path.join(cls.configuration, "autostart")
        with open(path, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\nherbstclient add II\nherbstclient add III\nherbstclient detect_monitors\n")
        os.chmod(path, 0o755)
        cls.commands = (("herbstluftwm", "-c", path),)
        super().setUpClass()

    def focus_monitor(self, index):
        subprocess.run(["herbstclient", "focus_monitor", str(index)], check=True, capture_output=True,
                       env=dict(os.environ, DISPLAY=self.server.name))

    def test_full_screen_on_the_focused_monitor(self):
        for focused, pointer in (("second", "third"), ("first", "second")):
            with self.subTest(focused=focused, pointer=pointer):
                self.wait_until_at_rest()
                self.focus_monitor(list(self.monitors).index(focused))
                self.point_at(pointer)
                with x11.Show(self.server, self.folder()) as show:
                    self.shows_on(show, focused)

    def shows_on(self, show, focused):
        """Full screen on the focused monitor, and two keys to the
        signature."""
        self.assertFullScreenOn(show, focused)
        self.server.type("space")
        show.wait_for(self.server.expect_in_window(self.bmp, self.monitors[focused]))
        self.server.type("space")
        self.assertSignature(show)


if __name__ == "__main__":
    unittest.main()
