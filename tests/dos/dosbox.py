"""DIAPO.COM in DOSBox, in an X server of its own (Xvfb): keys typed by
xdotool into DOSBox's window, and the emulated screen read back through
DOSBox's own screenshots (Ctrl+F5), whose pixel values are the VGA's colour
indexes and whose palette is the DAC's."""
import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image

import processes
from harness import timing
from xvfb import Xvfb

DIAPO_COM = os.environ.get("DIAPO_COM", "")
PATIENCE = timing.scaled(30.0)

# Sound off, fixed cycles: the same emulated PC however loaded the machine.
CONFIG = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine={machine}
captures={captures}
memsize=16
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=auto
cycles=fixed 30000
[mixer]
nosound=true
[midi]
mpu401=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
xms=true
ems=true
umb=true
[autoexec]
"""


def six_bits(level):
    """A DAC register's 6-bit value from DOSBox's 8-bit palette entry, which
    it makes as (v << 2) | (v >> 4)."""
    return level >> 2


def dosbox_level(value):
    return (value << 2) | (value >> 4)


class Screen:
    """One screenshot: its size, its 64000 colour indexes (graphics mode)
    and its 256 DAC registers at 6 bits, as (r, g, b) tuples. A card that
    is only a VGA (machine=vgaonly) gives mode 13h as 640 x 400 colours
    instead, each pixel doubled both ways, through a 16-bit surface: green
    keeps the DAC's 6 bits, red and blue keep 5 of them."""

    def __init__(self, path):
        with Image.open(path) as image:
            image.load()
            self.size = image.size
            self.mode = image.mode
            self.indexes = image.tobytes() if image.mode == "P" else b""
            self.colours = image.tobytes() if image.mode == "RGB" else b""
            palette = image.getpalette() or []
        palette = (palette + [0] * 768)[:768]
        self.levels = bytes(palette)
        self.dac = bytes(six_bits(v) for v in palette)

    @property
    def graphics(self):
        return self.size == (320, 200) and self.mode == "P"

    def differences(self, indexes, dac):
        """What differs from the screen of `indexes` (64000 bytes) through
        `dac` (768 bytes, 6-bit): an empty list when nothing does."""
        if self.size == (640, 400) and self.mode == "RGB":
            return self.colour_differences(indexes, dac)
        if not self.graphics:
            return [f"not the 320 x 200 graphics screen: {self.size} {self.mode}"]
        found = []
        pixels = [i for i in range(64000) if self.indexes[i] != indexes[i]]
        if pixels:
            first = pixels[0]
            found.append(f"{len(pixels)} of 64000 pixels differ, first at ({first % 320}, {first // 320}):"
                         f" index {self.indexes[first]}, expected {indexes[first]}")
        registers = [i for i in range(256) if self.dac[3 * i:3 * i + 3] != dac[3 * i:3 * i + 3]]
        if registers:
            r = registers[0]
            found.append(f"{len(registers)} DAC registers differ, first {r}: {tuple(self.dac[3 * r:3 * r + 3])},"
                         f" expected {tuple(dac[3 * r:3 * r + 3])}")
        return found

    def colour_differences(self, indexes, dac):
        def five_bits(v):
            return (v >> 1 << 3) | (v >> 3)
        levels = bytes(dosbox_level(v) if i % 3 == 1 else five_bits(v) for i, v in enumerate(dac))
        wrong = []
        for i in range(64000):
            x, y = i % 320, i // 320
            at = 3 * (2 * y * 640 + 2 * x)
            if self.colours[at:at + 3] != levels[3 * indexes[i]:3 * indexes[i] + 3]:
                wrong.append(i)
        if not wrong:
            return []
        first = wrong[0]
        at = 3 * (2 * (first // 320) * 640 + 2 * (first % 320))
        return [f"{len(wrong)} of 64000 pixels differ, first at ({first % 320}, {first // 320}):"
                f" {tuple(self.colours[at:at + 3])}, expected index {indexes[first]}"]


class Dosbox:
    """DOSBox with `drive` as C:, running `commands` (DOS command lines) in
    order, then ending, on the video card `machine` (DOSBox's name). Use as
    a context manager."""

    def __init__(self, drive, commands, machine="svga_s3"):
        self.home = tempfile.mkdtemp(prefix="dosbox-")
        self.captures = os.path.join(self.home, "captures")
        os.mkdir(self.captures)
        config = os.path.join(self.home, "dosbox.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(captures=self.captures, machine=machine))
        self.seen = set()
        self.xvfb = Xvfb(1024, 768)
        environment = dict(os.environ, DISPLAY=self.xvfb.name, HOME=self.home, SDL_AUDIODRIVER="dummy")
        arguments = ["dosbox", "-conf", config, "-c", f"mount c \"{drive}\"", "-c", "c:"]
        for command in commands:
            arguments += ["-c", command]
        arguments += ["-c", "exit"]
        self.environment = environment
        self.process = subprocess.Popen(arguments, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        cwd=self.home)
        self.window = self._find_window()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.process.poll() is None:
            processes.end(self.process)
        self.xvfb.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def _xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, capture_output=True,
                              text=True, timeout=PATIENCE)

    def _find_window(self):
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"DOSBox ended before its window showed (status {self.process.returncode})")
            found = self._xdotool("search", "--onlyvisible", "--class", "dosbox").stdout.split()
            if found:
                return found[0]
            time.sleep(0.05)
        raise RuntimeError("DOSBox's window did not show")

    def key(self, name):
        """Types one key (an X keysym name, or a combination such as
        ctrl+F5) into DOSBox's window: pressed and released in one go, for
        a key held longer (a loaded machine may hold it between the two)
        repeats on the emulated keyboard, as a PC's does."""
        self._xdotool("windowfocus", "--sync", self.window)
        self._xdotool("key", "--delay", "0", name)

    def capture(self):
        """A screenshot of the emulated screen taken after this call began,
        once DOSBox has written it in full. Ctrl+F5 is typed again where
        DOSBox has not answered within a second (at its start, its window
        shows before it reads keys); of the screenshots written since the
        call began, the last is taken. DOSBox names them after the program
        running, so their names do not tell their order."""
        began = time.time_ns()
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            self.key("ctrl+F5")
            asked = time.monotonic()
            while time.monotonic() < asked + 1.0:
                fresh = []
                for name in set(os.listdir(self.captures)) - self.seen:
                    written = os.stat(os.path.join(self.captures, name)).st_mtime_ns
                    if written < began:
                        self.seen.add(name)
                    else:
                        fresh.append((written, name))
                if fresh:
                    name = max(fresh)[1]
                    try:
                        screen = Screen(os.path.join(self.captures, name))
                    except (OSError, SyntaxError, ValueError):
                        time.sleep(0.02)
                        continue
                    self.seen.update(name for _, name in fresh)
                    return screen
                if self.process.poll() is not None:
                    raise RuntimeError("DOSBox ended before its screenshot")
                time.sleep(0.02)
        raise RuntimeError("DOSBox wrote no screenshot")

    def wait_for(self, indexes, dac, label):
        """Screenshots until one shows `indexes` through `dac`; on the
        deadline, what the last one got wrong."""
        deadline = time.monotonic() + PATIENCE
        while True:
            screen = self.capture()
            wrong = screen.differences(indexes, dac)
            if not wrong:
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"{label}: " + "; ".join(wrong))

    def wait_for_end(self):
        try:
            return self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired as error:
            raise AssertionError("DOSBox did not end") from error


class Case:
    """One run of DIAPO.COM in a folder of its own on the DOSBox drive:
    `files` maps each file's name to a function that writes it at the path
    given; `screens` are what DIAPO.COM's screens must show, in order, as
    (indexes, dac, key): 64000 colour indexes, 768 DAC values at 6 bits,
    and the key that then ends the screen."""

    def __init__(self, label, files, screens):
        self.label = label
        self.files = files
        self.screens = screens
        self.output = None


def run_cases(cases, machine="svga_s3"):
    """Runs DIAPO.COM once per case, one case after the other in one DOSBox
    (its start is the slow part): each screen waited for and ended by its
    key, typed only once the show is on that screen, so that its key wait
    takes it. Between two runs nothing waits for a key; each screen must
    therefore differ from the one before it, or one could be taken for the
    other. Each case's `output` gets the bytes that DIAPO.COM wrote to its
    standard output."""
    screens = [screen[:2] for case in cases for screen in case.screens]
    for before, after in zip(screens, screens[1:]):
        if before == after:
            raise ValueError("two screens in a row are the same: one could be taken for the other")
    drive = tempfile.mkdtemp(prefix="dos-drive-")
    try:
        shutil.copy(DIAPO_COM, os.path.join(drive, "DIAPO.COM"))
        lines = ["@ECHO OFF"]
        for number, case in enumerate(cases):
            folder = f"CASE{number:02}"
            os.mkdir(os.path.join(drive, folder))
            for name, write in case.files.items():
                write(os.path.join(drive, folder, name))
            lines += [f"CD \\{folder}", "\\DIAPO.COM > OUT.TXT"]
        with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
            f.write("\r\n".join(lines).encode() + b"\r\n")
        with Dosbox(drive, ["CALL RUN.BAT"], machine) as dosbox:
            for case in cases:
                for number, (indexes, dac, key) in enumerate(case.screens):
                    dosbox.wait_for(indexes, dac, f"{case.label}, screen {number + 1}")
                    dosbox.key(key)
            dosbox.wait_for_end()
        for number, case in enumerate(cases):
            with open(os.path.join(drive, f"CASE{number:02}", "OUT.TXT"), "rb") as f:
                case.output = f.read()
    finally:
        shutil.rmtree(drive, ignore_errors=True)
