"""The show on a pseudo-terminal of its own that tells its size in cells and
in pixels, as kitty, mlterm and other terminals with pictures do: the bytes
it writes collected, and the kitty images and sixels in them decoded here,
independently of the program and of libchafa. What they should show is
the terminal oracle's.
"""
import base64
import fcntl
import functools
import os
import re
import select
import signal
import struct
import subprocess
import termios
import threading
import time

import PIL.Image

from harness import show_process
from harness.timing import ENDING, PATIENCE

# Variables of the terminal that the tests run in, which would tell the
# program of another terminal than the one it is given here.
_FOREIGN = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COLORTERM", "TERM_PROGRAM",
            "KITTY_WINDOW_ID", "KITTY_PID", "TMUX", "STY", "VTE_VERSION", "MLTERM",
            "XTERM_VERSION", "WT_SESSION", "KONSOLE_VERSION")


def set_size(fd, columns, rows, pixel_width, pixel_height):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, pixel_width, pixel_height))


def _controlling_terminal(hang_ups=signal.SIG_DFL):
    # In the child, after setsid: standard input becomes its terminal, so
    # that a change of size reaches it as SIGWINCH.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGHUP, hang_ups)


class Image:
    """A picture the program sent: where its top-left cell is (0-based),
    how many cells it covers (kitty says; None for sixels), and its pixels
    as a Pillow RGB image; `unpainted` counts those it left as they were."""

    def __init__(self, kind, column, row, cells, pixels, unpainted=0):
        self.kind, self.column, self.row, self.cells = kind, column, row, cells
        self.pixels, self.unpainted = pixels, unpainted
        self.width, self.height = pixels.size


_CURSOR = re.compile(rb"\x1b\[(\d+);(\d+)H")
_KITTY = re.compile(rb"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")
_KITTY_START = re.compile(rb"\x1b_Ga=")
_SIXELS = re.compile(rb"\x1bP[0-9;]*q(.*?)\x1b\\", re.S)


def _placement(data, start):
    """The cell that the last cursor move before `start` went to."""
    moves = list(_CURSOR.finditer(data, 0, start))
    if not moves:
        return 0, 0
    return int(moves[-1].group(2)) - 1, int(moves[-1].group(1)) - 1


def _kitty_image(data, start):
    """The kitty image whose first chunk is at `start`, or None while not
    all of it has come."""
    first = _KITTY.match(data, start)
    if not first:
        return None
    keys = dict(item.split(b"=", 1) for item in first.group(1).split(b",") if b"=" in item)
    payload = [first.group(2) or b""]
    end = first
    more = keys.get(b"m") == b"1"
    while more:  # the chunks that follow, up to the one with m=0
        end = _KITTY.match(data, end.end())
        if not end:
            return None
        payload.append(end.group(2) or b"")
        more = end.group(1) == b"m=1"
    if keys.get(b"a") != b"T" or keys.get(b"f") != b"32":
        raise AssertionError(f"a kitty image sent otherwise than as RGBA: {first.group(1)!r}")
    width, height = int(keys[b"s"]), int(keys[b"v"])
    # Each chunk is base64 of its own, padded.
    rgba = b"".join(base64.b64decode(chunk) for chunk in payload)
    if len(rgba) != width * height * 4:
        raise AssertionError(f"a {width}x{height} kitty image of {len(rgba)} bytes")
    pixels = PIL.Image.frombytes("RGBA", (width, height), rgba).convert("RGB")
    cells = (int(keys[b"c"]), int(keys[b"r"])) if b"c" in keys and b"r" in keys else None
    return Image("kitty", *_placement(data, start), cells, pixels)


_SIXEL_TOKEN = re.compile(rb'"(\d+);(\d+);(\d+);(\d+)|#(\d+)(?:;(\d+);(\d+);(\d+);(\d+))?'
                          rb"|!(\d+)([?-~])|([?-~])|(\$)|(-)")
_BITS = [[bit for bit in range(6) if value >> bit & 1] for value in range(64)]


def _sixel_image(data, match):
    width = height = 0
    colours = {}
    rgb = bytearray()
    painted = bytearray()
    colour = b"\0\0\0"
    x = y = 0
    for token in _SIXEL_TOKEN.finditer(match.group(1)):
        (_, _, raster_width, raster_height, number, system, c1, c2, c3,
         repeat, repeated, single, carriage, newline) = token.groups()
        if raster_width is not None:
            width, height = int(raster_width), int(raster_height)
            rgb = bytearray(3 * width * (height + 5))
            painted = bytearray(width * (height + 5))
        elif number is not None:
            if system is not None:
                if system != b"2":
                    raise AssertionError("a sixel colour given otherwise than in RGB")
                # Percentages, as a terminal turns them into levels.
                colours[int(number)] = bytes(round(int(c) * 255 / 100) for c in (c1, c2, c3))
            colour = colours[int(number)]
        elif repeat is not None or single is not None:
            count = int(repeat) if repeat is not None else 1
            bits = (repeated if repeat is not None else single)[0] - 63
            right = min(x + count, width)
            for bit in _BITS[bits]:
                if x < right:
                    at = (y + bit) * width
                    rgb[3 * (at + x):3 * (at + right)] = colour * (right - x)
                    painted[at + x:at + right] = b"\1" * (right - x)
            x += count
        elif carriage is not None:
            x = 0
        elif newline is not None:
            x, y = 0, y + 6
    pixels = PIL.Image.frombytes("RGB", (width, height), bytes(rgb[:3 * width * height]))
    unpainted = width * height - sum(painted[:width * height])
    return Image("sixels", *_placement(data, match.start()), None, pixels, unpainted)


def image_starts(data):
    """Where each whole picture in `data` starts, and how to decode it."""
    starts = []
    for start in (m.start() for m in _KITTY_START.finditer(data)):
        starts.append((start, lambda data, start=start: _kitty_image(data, start)))
    for match in _SIXELS.finditer(data):
        starts.append((match.start(), lambda data, match=match: _sixel_image(data, match)))
    return sorted(starts, key=lambda item: item[0])


class PtyShow:
    """The program on a pseudo-terminal of `columns` by `rows` cells and
    `pixel_width` by `pixel_height` pixels, TERM=`term`, in `folder`; with
    `hang_ups_ignored`, started as nohup starts programs; without `reading`,
    the terminal reads nothing of what the program writes until
    start_reading(), as a frozen terminal emulator."""

    def __init__(self, folder, term, columns, rows, pixel_width, pixel_height, hang_ups_ignored=False,
                 reading=True):
        self.master, slave = os.openpty()
        set_size(self.master, columns, rows, pixel_width, pixel_height)
        self.settings_before = termios.tcgetattr(self.master)
        environment = {name: value for name, value in os.environ.items() if name not in _FOREIGN}
        environment.update(TERM=term, LC_ALL="C.UTF-8")
        self.process = subprocess.Popen(
            [show_process.PROGRAM], cwd=folder, env=environment, stdin=slave, stdout=slave,
            stderr=subprocess.PIPE, start_new_session=True,
            preexec_fn=functools.partial(_controlling_terminal,
                                         signal.SIG_IGN if hang_ups_ignored else signal.SIG_DFL))
        os.close(slave)
        self._data = bytearray()
        self._lock = threading.Lock()
        self._closing = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        if reading:
            self._reader.start()

    def start_reading(self):
        self._reader.start()

    def _read(self):
        while not self._closing:
            # Never blocked in a read: a terminal closed meanwhile must be
            # gone at once, as a terminal emulator that quits.
            if not select.select([self.master], [], [], 0.05)[0]:
                continue
            try:
                chunk = os.read(self.master, 1 << 16)
            except OSError:
                return  # the program and its terminal are gone
            if not chunk:
                return
            with self._lock:
                self._data += chunk

    def output(self):
        with self._lock:
            return bytes(self._data)

    def image(self, number, timeout=PATIENCE):
        """The `number`th picture sent (from 1), once all of it has come."""
        deadline = time.monotonic() + timeout
        while True:
            data = self.output()
            starts = image_starts(data)
            if len(starts) >= number:
                image = starts[number - 1][1](data)
                if image is not None:
                    return image
            if self.process.poll() is not None:
                raise AssertionError(f"the show ended after {len(starts)} pictures: "
                                     f"{data[-300:]!r}")
            if time.monotonic() > deadline:
                raise AssertionError(f"{len(starts)} pictures after {timeout} s, not {number}: "
                                     f"{data[:300]!r}")
            time.sleep(0.05)

    def type(self, keys):
        os.write(self.master, keys)

    def resize(self, columns, rows, pixel_width, pixel_height):
        set_size(self.master, columns, rows, pixel_width, pixel_height)

    def finish(self, timeout=ENDING):
        """(status, standard error, the terminal's settings afterwards)."""
        try:
            errors = self.process.communicate(timeout=timeout)[1]
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise AssertionError(f"the show still runs {timeout} s later") from None
        self._reader.join(timeout=2)
        return self.process.returncode, errors, termios.tcgetattr(self.master)

    def close_terminal(self):
        """The terminal's side closed, as when its emulator quits."""
        self._closing = True
        if self._reader.is_alive():
            self._reader.join()
        os.close(self.master)
        self.master = None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()
        if self.master is not None:
            self.close_terminal()
