"""The show in real terminal emulators with pictures of pixels, kitty (kitty
images) and mlterm (sixels), on an X server of their own while the show
itself has no display: keys typed into the emulator's window, and the window
read back and compared with the pictures."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import PIL.ImageChops
from Xlib.error import XError

import xshow
from test_terminal_images import expected_placement, picture_size, sampled

PATIENCE = 20.0 * xshow.TIME_FACTOR

# What the emulator runs: it notes its terminal's size in cells and pixels,
# runs the show without a display, notes the status and stays open.
_SIZE_NOTE = ("import fcntl, struct, termios\n"
              "rows, columns, width, height = struct.unpack("
              "'HHHH', fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8)))\n"
              "print(columns, rows, width, height)\n")

# (the emulator, also the class of its window; the command before the
# script; what pictures it shows; how close the window must come to the
# pictures: the share of pixels of exactly their colour, and of pixels
# within 12 levels of 255 of it). Both terminals are about 4:3, where a
# picture filling them down to the last row would make them scroll.
EMULATORS = [
    # kitty draws the image through OpenGL: here and there a column comes
    # out blended with its neighbour.
    ("kitty", ["kitty", "--config", "NONE", "-o", "initial_window_width=720",
               "-o", "initial_window_height=540", "-o", "remember_window_size=no",
               "sh", "-c"], "kitty", 0.98, 0.99),
    # Sixels give colours in percent, and libchafa picks their palette of
    # 256 from a sample of the picture.
    ("mlterm", ["mlterm", "--sbmod=none", "-geometry", "80x27+0+0", "-e", "sh", "-c"],
     "sixels", 0.0, 0.9),
]


class EmulatorShow:
    """The show in `command`'s window, in `folder`."""

    def __init__(self, server, name, command, kind, folder):
        self.server = server
        self.window_class = name
        self.kind = kind
        self.notes = tempfile.mkdtemp(prefix="diaporama-emulator-")
        with open(os.path.join(self.notes, "size.py"), "w") as f:
            f.write(_SIZE_NOTE)
        script = (f"{sys.executable} {self.notes}/size.py > {self.notes}/size.new; "
                  f"mv {self.notes}/size.new {self.notes}/size; "
                  f"env -u DISPLAY -u WAYLAND_DISPLAY {xshow.PROGRAM}; "
                  f"echo $? > {self.notes}/status.new; mv {self.notes}/status.new {self.notes}/status; "
                  f"exec sleep 600")
        environment = dict(os.environ, DISPLAY=server.name, HOME=self.notes,
                           XDG_CONFIG_HOME=self.notes, XDG_CACHE_HOME=self.notes,
                           XDG_RUNTIME_DIR=self.notes, LIBGL_ALWAYS_SOFTWARE="1",
                           LC_ALL="C.UTF-8")
        for name in ("WAYLAND_DISPLAY", "TERM", "COLORTERM", "TMUX", "KITTY_WINDOW_ID"):
            environment.pop(name, None)
        self.process = subprocess.Popen(
            [*command, script], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=xshow._end_with_parent)

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.notes, True)

    def note(self, name, timeout=PATIENCE):
        path = os.path.join(self.notes, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if self.process.poll() is not None:
                raise AssertionError(f"the emulator ended with status {self.process.returncode}")
            if time.monotonic() > deadline:
                raise AssertionError(f"no {name} from the emulator after {timeout} s")
            time.sleep(0.05)
        with open(path) as f:
            return f.read().split()

    def window(self):
        """The emulator's window on the display: (x, y, width, height)."""
        for window in self.server.root.query_tree().children:
            try:
                if (window.get_wm_class() or ("", ""))[1] == self.window_class:
                    return self.server.window_geometry(window)
            except XError:
                pass
        raise AssertionError(f"no {self.window_class} window")

    def picture_place(self):
        """Where the screen's area is on the display, and its size in
        pixels: the emulator centres its cells in its window."""
        columns, rows, pixel_width, pixel_height = map(int, self.note("size"))
        column, row, wide, high, cell_width, cell_height = expected_placement(
            columns, rows, pixel_width, pixel_height)
        x, y, width, height = self.window()
        left = x + (width - columns * cell_width) // 2 + column * cell_width
        top = y + (height - rows * cell_height) // 2 + row * cell_height
        return (left, top, *picture_size(self.kind, (columns, rows, pixel_width, pixel_height)))


def closeness(shot, place, picture):
    """(share of pixels exactly of their colour, share within 12 levels)."""
    left, top, width, height = place
    region = shot.crop((left, top, left + width, top + height))
    red, green, blue = PIL.ImageChops.difference(region, sampled(picture, width, height)).split()
    errors = PIL.ImageChops.lighter(PIL.ImageChops.lighter(red, green), blue).histogram()
    return errors[0] / (width * height), sum(errors[:13]) / (width * height)


class InTerminalEmulators(xshow.ServerTestCase):

    display_size = (1024, 768)

    def wait_for(self, place, picture, exact, close):
        deadline = time.monotonic() + PATIENCE
        while True:
            found = closeness(self.server.screenshot(), place, picture)
            if found[0] >= exact and found[1] >= close:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"{picture.label} not in the window after {PATIENCE} s: "
                                     f"{found[0]:.1%} exact, {found[1]:.1%} within 12 levels")
            time.sleep(0.1)

    def wait_until_gone(self, place, picture):
        """Back on the main screen, nothing of the picture is left."""
        deadline = time.monotonic() + PATIENCE
        while closeness(self.server.screenshot(), place, picture)[1] > 0.5:
            if time.monotonic() > deadline:
                raise AssertionError(f"{picture.label} stays in the window")
            time.sleep(0.1)

    def test_both_pictures_typed_through(self):
        for name, command, kind, exact, close in EMULATORS:
            with self.subTest(emulator=name):
                show = EmulatorShow(self.server, name, command, kind, self.folder())
                self.addCleanup(show.close)
                place = show.picture_place()
                self.wait_for(place, self.pcx, exact, close)
                self.server.type("space")
                self.wait_for(place, self.bmp, exact, close)
                self.server.type("Return")
                self.assertEqual(show.note("status"), ["0"])
                self.wait_until_gone(place, self.bmp)
                show.close()


if __name__ == "__main__":
    unittest.main()
