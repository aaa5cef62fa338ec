"""The show in real terminal emulators with pictures of pixels, kitty (kitty
images) and mlterm (sixels), on an X server of their own while the show
itself has no display: keys typed into the emulator's window, and the window
read back and compared with the pictures."""
import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from Xlib.error import XError

from harness import show_process, timing, x11
from harness.terminal_oracle import colour_errors, expected_placement, picture_size

PATIENCE = timing.scaled(20.0)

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
    """The show in `command`'s window, in `folder`. The shell that the
    emulator runs notes its process id, runs the show without a display,
    notes the status and stays open."""

    def __init__(self, server, name, command, kind, folder):
        self.server = server
        self.window_class = name
        self.kind = kind
        self.notes = tempfile.mkdtemp(prefix="diaporama-emulator-")
        script = (f"echo $$ > {self.notes}/shell.new; mv {self.notes}/shell.new {self.notes}/shell; "
                  f"env -u DISPLAY -u WAYLAND_DISPLAY {show_process.PROGRAM}; "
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
            preexec_fn=show_process.end_with_parent)
        self.terminal = None

    def close(self):
        self.process.kill()
        self.process.wait()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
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

    def terminal_size(self):
        """(columns, rows, pixel width, pixel height) as the emulator tells
        them to the show, read from the show's own terminal."""
        if self.terminal is None:
            shell = int(self.note("shell")[0])
            deadline = time.monotonic() + PATIENCE
            while (program := show_process.program_of(shell)) is None:
                if time.monotonic() > deadline:
                    raise AssertionError("the show did not start in the emulator")
                time.sleep(0.05)
            self.terminal = os.open(f"/proc/{program}/fd/0", os.O_RDONLY | os.O_NOCTTY)
        rows, columns, width, height = struct.unpack(
            "HHHH", fcntl.ioctl(self.terminal, termios.TIOCGWINSZ, bytes(8)))
        return columns, rows, width, height

    def find_window(self):
        for window in self.server.root.query_tree().children:
            try:
                if (window.get_wm_class() or ("", ""))[1] == self.window_class:
                    return window
            except XError:
                pass
        raise AssertionError(f"no {self.window_class} window")

    def resize(self, width, height):
        self.find_window().configure(width=width, height=height)
        self.server.display.sync()

    def places(self, size):
        """Where the emulator shows the cells of a terminal of `size`, and
        where in them the screen's area is: each (x, y, width, height) on
        the display. Both emulators centre the pixels they tell of in their
        window, and start the cells at the top left of them."""
        columns, rows, pixel_width, pixel_height = size
        column, row, _, _, cell_width, cell_height = expected_placement(*size)
        x, y, width, height = self.server.window_geometry(self.find_window())
        left = x + (width - pixel_width) // 2
        top = y + (height - pixel_height) // 2
        cells = (left, top, columns * cell_width, rows * cell_height)
        picture = (left + column * cell_width, top + row * cell_height,
                   *picture_size(self.kind, size))
        return cells, picture


def black_around(shot, cells, place):
    """The share of the cells outside the picture that are black."""
    left, top, width, height = cells
    region = shot.crop((left, top, left + width, top + height))
    x, y, picture_width, picture_height = place
    region.paste((0, 0, 0), (x - left, y - top, x - left + picture_width, y - top + picture_height))
    return region.convert("L").histogram()[0] / (width * height)


def closeness(shot, place, picture):
    """(share of pixels exactly of their colour, share within 12 levels)."""
    left, top, width, height = place
    errors = colour_errors(shot.crop((left, top, left + width, top + height)), picture)
    return errors[0] / (width * height), sum(errors[:13]) / (width * height)


class InTerminalEmulators(x11.ServerTestCase):

    display_size = (1024, 768)

    def wait_for(self, places, picture, exact, close):
        """Until the window shows `picture` in its place, black around it."""
        cells, place = places
        deadline = time.monotonic() + PATIENCE
        while True:
            shot = self.server.screenshot()
            found = closeness(shot, place, picture)
            black = black_around(shot, cells, place)
            if found[0] >= exact and found[1] >= close and black >= 0.99:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"{picture.label} not in the window after {PATIENCE} s: "
                                     f"{found[0]:.1%} exact, {found[1]:.1%} within 12 levels, "
                                     f"{black:.1%} black around")
            time.sleep(0.1)

    def wait_until_gone(self, place, picture):
        """Back on the main screen, nothing of the picture is left."""
        deadline = time.monotonic() + PATIENCE
        while closeness(self.server.screenshot(), place, picture)[1] > 0.5:
            if time.monotonic() > deadline:
                raise AssertionError(f"{picture.label} stays in the window")
            time.sleep(0.1)

    def test_both_pictures_resized_and_typed_through(self):
        for name, command, kind, exact, close in EMULATORS:
            with self.subTest(emulator=name):
                show = EmulatorShow(self.server, name, command, kind, self.folder())
                self.addCleanup(show.close)
                size = show.terminal_size()
                self.wait_for(show.places(size), self.pcx, exact, close)

                # Taller and narrower: the picture moves down to the middle,
                # nothing left of it where it was.
                show.resize(620, 720)
                deadline = time.monotonic() + PATIENCE
                while (new_size := show.terminal_size()) == size:
                    self.assertLess(time.monotonic(), deadline, "the terminal keeps its size")
                    time.sleep(0.05)
                places = show.places(new_size)
                self.wait_for(places, self.pcx, exact, close)

                self.server.type("space")
                self.wait_for(places, self.bmp, exact, close)
                self.server.type("Return")
                self.assertEqual(show.note("status"), ["0"])
                self.wait_until_gone(places[1], self.bmp)
                show.close()


if __name__ == "__main__":
    unittest.main()
