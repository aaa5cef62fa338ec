"""What the end-to-end tests share: a private X server, the show running in
it, keys typed through XTest, and the screen read back and compared with
what the picture files say.

The program and the pictures come from the environment: DIAPORAMA is the
binary, SAMPLES the folder holding babylon5.pcx and nuages.bmp.
"""
import ctypes
import fcntl
import os
import pty
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import tty
import unittest

from PIL import Image, ImageChops, ImageGrab
from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib.error import ConnectionClosedError, XError
from Xlib.ext import xtest
from Xlib.protocol import event as xevent
from xvfb import Xvfb

PROGRAM = os.environ.get("DIAPORAMA", "")
SAMPLES = os.environ.get("SAMPLES", "")

PCX = "babylon5.pcx"
BMP = "nuages.bmp"

SIGNATURE = (b"L'equipe diaporama\n"
             b"diaporama@example.org\n"
             b"http://www.example.org/diaporama/")
PCX_MISSING = b"ERREUR: incapable de charger babylon5.pcx!"
BMP_MISSING = b"ERREUR: incapable de charger nuages.bmp!"

SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200
BLACK = (0, 0, 0)

# How long the show may take to reach a state it is expected to reach, and
# to end once it has nothing left to do.
PATIENCE = 10.0
ENDING = 5.0

# How much slower than the show as users run it the program under test may
# be: the sanitizers' build checks its memory on the way out.
TIME_FACTOR = float(os.environ.get("E2E_TIME_FACTOR", "1"))


def check_environment():
    """Raise unless DIAPORAMA and SAMPLES name what the tests need."""
    if not os.path.isfile(PROGRAM) or not os.access(PROGRAM, os.X_OK):
        raise RuntimeError(f"DIAPORAMA={PROGRAM!r} is not the program")
    for name in (PCX, BMP):
        if not os.path.isfile(os.path.join(SAMPLES, name)):
            raise RuntimeError(f"SAMPLES={SAMPLES!r} has no {name}")


# ---------------------------------------------------------------- pictures

def dac_level(component):
    """What an 8-bit palette component looks like once it went through the
    6-bit DAC: the low two bits are lost, the rest is scaled to 0..255."""
    return ((component >> 2) * 255 + 31) // 63


class Picture:
    """A 320 x 200 screen as the files say it should look: one RGB triple
    per pixel, row by row from the top."""

    def __init__(self, pixels, label, colours=None):
        assert len(pixels) == SCREEN_WIDTH * SCREEN_HEIGHT
        self.pixels = pixels
        self.label = label
        self.colours = colours  # the 256 colours of the palette, if any

    @classmethod
    def from_file(cls, path):
        """Decoded by Pillow, not by the program: palette indices, upright,
        and the palette as 8-bit components."""
        with Image.open(path) as image:
            if image.size != (SCREEN_WIDTH, SCREEN_HEIGHT) or image.mode != "P":
                raise ValueError(f"{path}: {image.mode} {image.size}, not 320x200 indexed")
            palette = image.getpalette()
            palette += [0] * (768 - len(palette))
            colours = [tuple(dac_level(c) for c in palette[3 * i:3 * i + 3])
                       for i in range(256)]
            pixels = [colours[index] for index in image.getdata()]
        return cls(pixels, os.path.basename(path), colours)

    def at(self, x, y):
        return self.pixels[y * SCREEN_WIDTH + x]


def sample_at(index, count, size):
    """Of `count` equal parts laid over `size` screen pixels, the pixel at
    the centre of part `index`: what each pixel or half cell shows."""
    return (2 * index + 1) * size // (2 * count)


def sample(name):
    return Picture.from_file(os.path.join(SAMPLES, name))


def sharp_samples(source, target):
    """Along one axis, what each of `target` display pixels shows of
    `source` screen pixels under sharp scaling, as the show computes it: a
    whole nearest-neighbour step (the smallest factor that reaches the
    target), then the bilinear fraction. Each is (first, second, weight):
    a blend of two neighbours, `second` weighing `weight`; (x, x, 0) for a
    display pixel that is wholly screen pixel x."""
    factor = max(1, -(-target // source))
    width = source * factor
    samples = []
    for pixel in range(target):
        position = (2 * pixel + 1) * width - target
        left = position // (2 * target)
        weight = (position - left * 2 * target) / (2 * target)
        first = min(max(left, 0), width - 1) // factor
        second = min(max(left + 1, 0), width - 1) // factor
        samples.append((first, first, 0.0) if first == second or weight == 0 else
                       (first, second, weight))
    return samples


def screen_area(width, height):
    """The largest 4:3 area that fits in `width` by `height`, centred."""
    if width * 3 >= height * 4:
        inner = height * 4 // 3
        return Area((width - inner) // 2, 0, inner, height)
    inner = width * 3 // 4
    return Area(0, (height - inner) // 2, width, inner)


class Area:
    """Where the 320 x 200 screen is drawn in the display."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"{self.width}x{self.height} at ({self.x},{self.y})"

    def centre(self, x, y):
        """The display pixel at the middle of screen pixel (x, y)."""
        return (self.x + (2 * x + 1) * self.width // (2 * SCREEN_WIDTH),
                self.y + (2 * y + 1) * self.height // (2 * SCREEN_HEIGHT))


# How far a blended display pixel may be from the exact blend: the
# server's filter weighs in steps of 1/128 and rounds its own way.
BLEND_TOLERANCE = 3


class Expectation:
    """The whole display as it should look: `picture` sharp-scaled into
    `area`, black everywhere else. Display pixels that show one screen pixel
    must have its colour exactly, and so must the black around the area; the
    lines where two screen pixels meet must be their blend, give or take
    BLEND_TOLERANCE."""

    def __init__(self, picture, area, display_size, region=None):
        """With `region` (x, y, width, height), the expectation covers that
        part of the display alone (a window among others), `area` being
        where the screen goes within it."""
        self.picture = picture
        self.area = area
        self.region = region
        self.display_size = display_size
        if region is not None:
            display_size = region[2:]
        self.size = display_size
        self.label = f"{picture.label} in {area}" + (f" of the window at {region}" if region else "")
        width, height = display_size
        columns = sharp_samples(SCREEN_WIDTH, area.width)
        rows = sharp_samples(SCREEN_HEIGHT, area.height)
        left = bytes(3 * area.x)
        right = bytes(3 * (width - area.x - area.width))
        exact_left, exact_right = b"\xff" * area.x, b"\xff" * (width - area.x - area.width)

        def blend(a, b, weight):
            return tuple(round(p + (q - p) * weight) for p, q in zip(a, b))

        # Each screen row as the display's columns show it.
        lines = []
        for y in range(SCREEN_HEIGHT):
            line = bytearray()
            for first, second, weight in columns:
                colour = picture.at(first, y)
                line += bytes(colour if weight == 0 else blend(colour, picture.at(second, y), weight))
            lines.append(bytes(line))
        exact_columns = bytes(255 if weight == 0 else 0 for _, _, weight in columns)
        blended_row = bytes(area.width)

        data, exact = [], []
        black_row = bytes(3 * width)
        for row in range(height):
            offset = row - area.y
            if not 0 <= offset < area.height:
                data.append(black_row)
                exact.append(b"\xff" * width)
                continue
            first, second, weight = rows[offset]
            if weight == 0:
                line = lines[first]
                mask = exact_columns
            else:
                upper, lower = lines[first], lines[second]
                line = bytes(round(p + (q - p) * weight) for p, q in zip(upper, lower))
                mask = blended_row
            data.append(left + line + right)
            exact.append(exact_left + mask + exact_right)
        self.image = Image.frombytes("RGB", display_size, b"".join(data))
        self.exact = Image.merge("RGB", [Image.frombytes("L", display_size, b"".join(exact))] * 3)

    def row(self, y):
        """Display row `y` as it should be, and whether every pixel of it
        must be exactly that."""
        width = self.size[0]
        exact = self.exact.crop((0, y, width, y + 1)).getextrema()[0][0] == 255
        return self.image.crop((0, y, width, y + 1)).tobytes(), exact

    def _part(self, shot):
        if self.region is None or shot.size != self.display_size:
            return shot
        x, y, width, height = self.region
        return shot.crop((x, y, x + width, y + height))

    def matches(self, shot):
        shot = self._part(shot)
        if shot.size != self.size:
            return False
        difference = ImageChops.difference(shot.convert("RGB"), self.image)
        if ImageChops.multiply(difference, self.exact).getbbox() is not None:
            return False
        return difference.point(lambda v: 255 if v > BLEND_TOLERANCE else 0).getbbox() is None

    def differences(self, shot, limit=8):
        """A few words on how `shot` differs: first the screen pixels whose
        centre is wrong, then any other display pixel that is wrong."""
        shot = self._part(shot)
        if shot.size != self.size:
            return f"display is {shot.size}, expected {self.size}"
        got = shot.load()
        lines = []
        wrong_centres = 0
        for y in range(SCREEN_HEIGHT):
            for x in range(SCREEN_WIDTH):
                cx, cy = self.area.centre(x, y)
                if got[cx, cy] != self.picture.at(x, y):
                    wrong_centres += 1
                    if len(lines) < limit:
                        lines.append(f"  screen pixel ({x},{y}) at ({cx},{cy}): "
                                     f"{got[cx, cy]}, expected {self.picture.at(x, y)}")
        summary = [f"{wrong_centres} of 64000 pixel centres differ from {self.label}"]
        if wrong_centres == 0:
            expected, exact = self.image.load(), self.exact.load()
            width, height = self.size
            for row in range(height):
                for column in range(width):
                    want, have = expected[column, row], got[column, row]
                    strict = exact[column, row][0] == 255
                    if (want != have) if strict else max(
                            abs(a - b) for a, b in zip(want, have)) > BLEND_TOLERANCE:
                        lines.append(f"  display pixel ({column},{row}): {have}, expected "
                                     f"{want}{'' if strict else ' or near it'}")
                        if len(lines) >= limit:
                            return "\n".join(summary + lines)
        return "\n".join(summary + lines)


# --------------------------------------------------------------- X server

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


class Expectations:
    """Each expectation made once, since making one scales the whole
    picture: by picture, area, display size and region."""

    def __init__(self):
        self._made = {}

    def __call__(self, picture, area, display_size, region=None):
        # The expectation holds its picture, so the picture's id stays its own.
        key = (id(picture), area.x, area.y, area.width, area.height, tuple(display_size), region)
        if key not in self._made:
            self._made[key] = Expectation(picture, area, display_size, region)
        return self._made[key]


def wait_until_clear(screen, expectations, timeout=PATIENCE):
    """Until `screen` (an X server, a compositor) shows none of
    `expectations`: an earlier show's picture gone."""
    deadline = time.monotonic() + timeout
    while True:
        shot = screen.screenshot()
        if not any(expectation.matches(shot) for expectation in expectations):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"after {timeout} s the display still shows an earlier show's picture")
        time.sleep(0.02)


def _end_with_parent():
    """In a child before it runs its program: end it when the test process
    ends, even killed (by a ctest timeout, say). Ctrl-C acts as it does for
    a program started from a terminal, even where the tests were started in
    the background, with SIGINT ignored."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def _full_pipe():
    """(read end, write end) of a pipe with no room left in it; the write
    end blocking again, as a program gets it."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, FILLING * 4096)
    except BlockingIOError:
        pass
    try:
        while True:
            os.write(write_end, FILLING)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


# What fills a pipe before the program writes to it.
FILLING = b"#"


def _end_with_parent_output_closed():
    _end_with_parent()
    os.close(1)


def _end_with_parent_on_its_console():
    """As a program started from a terminal's shell: the terminal on its
    standard input is its controlling terminal, and it is the foreground
    job there."""
    _end_with_parent()
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class XServer:
    """An Xvfb of its own, on whatever display number is free."""

    def __init__(self, width=1280, height=960):
        self.size = (width, height)
        self.xvfb = Xvfb(width, height, PATIENCE, preexec_fn=_end_with_parent)
        self.name = self.xvfb.name
        try:
            self.display = xdisplay.Display(self.name)
        except BaseException:
            self.xvfb.close()
            raise
        self.root = self.display.screen().root
        self.added_keys = {}
        self.expectations = Expectations()
        # What the display never came to show: no use waiting long for it
        # again, when the cases that follow expect the same.
        self.never_shown = set()
        self.xfixes_ready = False
        self.pointer = (width // 2, height // 2)
        geometry = self.root.get_geometry()
        assert (geometry.width, geometry.height) == self.size

    def close(self):
        try:
            self.display.close()
        except (XError, OSError, ConnectionClosedError):
            pass  # the server is gone already
        self.xvfb.close()

    def screenshot(self):
        return ImageGrab.grab(xdisplay=self.name)

    def expect_in_window(self, picture, geometry):
        """The window at `geometry` (x, y, width, height on the display)
        showing `picture` in its own 4:3 area, whatever is around it."""
        return self.expectations(picture, screen_area(*geometry[2:]), self.size, tuple(geometry))

    def expect(self, picture, area=None):
        """The display showing `picture`, by default in the whole display
        (which must then be 4:3)."""
        if area is None:
            width, height = self.size
            assert width * 3 == height * 4
            area = Area(0, 0, width, height)
        return self.expectations(picture, area, self.size)

    # ------------------------------------------------------------ input

    def prepare_input(self):
        """Keys to whatever window is under the pointer, and the pointer at
        `pointer` (the middle of the display), where the show's window will
        be. A show
        that ended may have left the focus on no window at all."""
        if self.display.get_input_focus().focus in (X.NONE, 0):
            self.display.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        x, y = self.pointer
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def add_key(self, character):
        """Give `character`, which the server's keyboard lacks, a key of its
        own (one that had no keysym); press() and type() then know it by the
        character itself."""
        code_point = ord(character)
        keysym = code_point if 0x20 <= code_point <= 0xFF else 0x1000000 + code_point
        self._add_key(character, keysym)

    def add_keysym(self, name):
        """Give the keysym `name` (dead_acute, say), which the server's
        keyboard lacks, a key of its own, known by that name."""
        self._add_key(name, XK.string_to_keysym(name))

    def _add_key(self, name, keysym):
        first = self.display.display.info.min_keycode
        count = self.display.display.info.max_keycode - first + 1
        mapping = self.display.get_keyboard_mapping(first, count)
        taken = set(self.added_keys.values())
        for offset, keysyms in enumerate(mapping):
            code = first + offset
            if code not in taken and not any(keysyms):
                self.display.change_keyboard_mapping(code, [[keysym] * len(keysyms)])
                self.display.sync()
                self.added_keys[name] = code
                return
        raise RuntimeError(f"no free key for {name!r}")

    def keycode(self, name):
        if name in self.added_keys:
            return self.added_keys[name]
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        if code == 0:
            raise ValueError(f"no key for {name!r}")
        return code

    def press(self, *names):
        """Press the keys in order, release them in reverse order: one chord
        ("Alt_L", "Return"), or a single key."""
        self.prepare_input()
        codes = [self.keycode(name) for name in names]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def type(self, *names):
        """Each key pressed and released, one after another, all at once."""
        self.prepare_input()
        for name in names:
            code = self.keycode(name)
            xtest.fake_input(self.display, X.KeyPress, code)
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def lock_on(self, name):
        """Whether the lock that key `name` (Caps_Lock, Num_Lock) toggles is
        on now."""
        code = self.keycode(name)
        for index, codes in enumerate(self.display.get_modifier_mapping()):
            if code in codes:
                return bool(self.root.query_pointer().mask & (1 << index))
        raise ValueError(f"{name} is no modifier")

    def set_lock(self, name, on):
        if self.lock_on(name) != on:
            self.press(name)
        assert self.lock_on(name) == on

    def pointer_visible(self):
        """Whether the pointer, wherever it is, shows any pixel."""
        if not self.xfixes_ready:
            self.display.xfixes_query_version()
            self.xfixes_ready = True
        return any(self.display.xfixes_get_cursor_image(self.root).cursor_image)

    # ----------------------------------------------------------- windows

    def windows_named(self, title):
        """The windows of that title: top-level ones, or the ones a window
        manager has put in frames of its own."""
        found = []

        def search(window, depth):
            try:
                if window.get_wm_name() == title:
                    found.append(window)
                elif depth > 0:
                    for child in window.query_tree().children:
                        search(child, depth - 1)
            except XError:
                pass  # gone meanwhile

        for window in self.root.query_tree().children:
            search(window, 2)
        return found

    def window_geometry(self, window):
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def ask_to_close(self, window):
        """What a window manager sends when the user closes a window."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.sync()


# -------------------------------------------------------------- the show

def picture_folder(names):
    """A new folder holding copies of the sample pictures: `names` maps each
    sample to the name it gets there (None: left out)."""
    folder = tempfile.mkdtemp(prefix="diaporama-e2e-")
    for sample_name, name in names.items():
        if name is not None:
            shutil.copyfile(os.path.join(SAMPLES, sample_name), os.path.join(folder, name))
    return folder


class Show:
    """The program running in `folder` on `server` (or on no display at all),
    its standard output and error captured. With `terminal`, standard output
    is a terminal (raw: what the program writes arrives unchanged). With
    `console`, standard input and output are a terminal in its usual modes,
    whose settings are kept from before the start and after the end. With
    `output` "closed" or "full", standard output is closed, or /dev/full;
    with "unread", a pipe full to the brim that the test never reads."""

    def __init__(self, server, folder, args=(), environment=None, terminal=False,
                 console=False, output=None):
        if environment is None:
            environment = dict(os.environ)
            environment.pop("SDL_VIDEODRIVER", None)
            environment.pop("WAYLAND_DISPLAY", None)
            environment["DISPLAY"] = server.name
        self.server = server
        if server is not None:
            server.prepare_input()
        self.terminal = self.console = self.unread = None
        self.settings_before = self.settings_after = None
        stdin, stdout, start = subprocess.PIPE, subprocess.PIPE, _end_with_parent
        opened = None
        if terminal:
            self.terminal, stdout = pty.openpty()
            tty.setraw(stdout)
            opened = stdout
        elif console:
            self.terminal, self.console = pty.openpty()
            stdin = stdout = self.console
            self.settings_before = termios.tcgetattr(self.console)
            start = _end_with_parent_on_its_console
        elif output == "full":
            stdout = opened = os.open("/dev/full", os.O_WRONLY)
        elif output == "closed":
            start = _end_with_parent_output_closed
        elif output == "unread":
            self.unread, stdout = _full_pipe()
            opened = stdout
        try:
            self.process = subprocess.Popen(
                [PROGRAM, *args], cwd=folder, env=environment, stdin=stdin,
                stdout=stdout, stderr=subprocess.PIPE, preexec_fn=start)
        finally:
            if opened is not None:
                os.close(opened)
        self.stdout = self.stderr = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        if self.stderr is None:
            self.process.communicate()
        self._close_console()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
        # Shows of other kinds built on this one may have none.
        if getattr(self, "unread", None) is not None:
            os.close(self.unread)
            self.unread = None
        return False

    def _close_console(self):
        """The test's hold on the console's terminal, kept until then so that
        its settings can be read once the program has ended."""
        if self.console is not None:
            self.settings_after = termios.tcgetattr(self.console)
            os.close(self.console)
            self.console = None

    def _terminal_output(self):
        output = b""
        while True:
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError:  # EIO: the program's side is closed, all read
                return output
            if not chunk:
                return output
            output += chunk

    def running(self):
        return self.process.poll() is None

    def signal(self, number):
        self.process.send_signal(number)

    def finish(self, timeout=ENDING):
        """Wait for the program to end by itself: (status, stdout, stderr).
        Raise AssertionError if it does not end within `timeout` seconds.
        Standard input stays open meanwhile, with nothing to read: a program
        waiting for the console does not end."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self._collect()
            raise AssertionError(
                f"the show still ran {timeout} s later (stdout so far {self.stdout!r}, "
                f"stderr {self.stderr!r})") from None
        self._collect()
        for report in (b"Sanitizer", b"runtime error:"):
            if report in self.stderr:
                raise AssertionError("the sanitizers reported:\n"
                                     + self.stderr.decode(errors="replace"))
        return self.process.returncode, self.stdout, self.stderr

    def _collect(self):
        self.stdout, self.stderr = self.process.communicate()
        self._close_console()
        if self.terminal is not None:
            self.stdout = self._terminal_output()

    def _ended(self, waiting_for):
        self.finish()
        return AssertionError(
            f"the show ended (status {self.process.returncode}) while waiting for "
            f"{waiting_for}; stdout {self.stdout!r}, stderr {self.stderr!r}")

    def wait_for(self, expectation, timeout=PATIENCE):
        """Poll the display until it looks like `expectation`."""
        if expectation.label in self.server.never_shown:
            timeout = min(timeout, 1.0)
        deadline = time.monotonic() + timeout
        while True:
            shot = self.server.screenshot()
            if expectation.matches(shot):
                return
            if not self.running():
                raise self._ended(expectation.label)
            if time.monotonic() > deadline:
                self.server.never_shown.add(expectation.label)
                raise AssertionError(
                    f"after {timeout} s the display is not {expectation.label}:\n"
                    + expectation.differences(shot))
            time.sleep(0.02)

    def holds(self, expectation, seconds=0.5):
        """The display keeps looking like `expectation`, and the show keeps
        running, for `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            shot = self.server.screenshot()
            if not expectation.matches(shot):
                raise AssertionError(
                    f"the display stopped showing {expectation.label}:\n"
                    + expectation.differences(shot))
            if not self.running():
                raise self._ended(f"{seconds} s of {expectation.label}")
            if time.monotonic() > deadline:
                return
            time.sleep(0.05)

    def window(self, timeout=PATIENCE):
        """The show's window, once there is exactly one."""
        deadline = time.monotonic() + timeout
        while True:
            windows = self.server.windows_named("diaporama")
            if len(windows) == 1:
                return windows[0]
            if time.monotonic() > deadline:
                raise AssertionError(f"{len(windows)} windows titled 'diaporama'")
            time.sleep(0.02)


class ServerTestCase(unittest.TestCase):
    """Tests sharing one X server of the given size."""

    display_size = (1280, 960)

    @classmethod
    def setUpClass(cls):
        check_environment()
        cls.pcx = sample(PCX)
        cls.bmp = sample(BMP)
        cls.server = XServer(*cls.display_size)
        cls.addClassCleanup(cls.server.close)

    def folder(self, names=None):
        """A folder for one show, removed after the test."""
        if names is None:
            names = {PCX: PCX, BMP: BMP}
        folder = picture_folder(names)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def show(self, folder=None, args=()):
        """The program started in `folder` (by default, both pictures),
        stopped after the test if it is still running."""
        show = Show(self.server, self.folder() if folder is None else folder, args)
        self.addCleanup(show.__exit__, None, None, None)
        return show

    def assertSignature(self, show, timeout=ENDING):
        status, stdout, stderr = show.finish(timeout)
        self.assertEqual((stdout, status), (SIGNATURE, 0), f"standard error: {stderr!r}")
        self.assertNotIn(b"ERREUR", stderr)
