"""Two monitors that X reports as RandR 1.5 monitors of one output (as
docks and some drivers do): the show covers exactly the monitor under the
pointer, whichever it is, and leaves the other as it was."""
import subprocess
import unittest

from harness import x11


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


if __name__ == "__main__":
    unittest.main()
