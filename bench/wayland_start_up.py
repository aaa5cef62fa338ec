"""The show's Wayland window against a floor of its own (bench/wayland_floor:
the least a Wayland client does to show the picture; built as the show is,
and wholly static beside it, bench/wayland_wire_floor) and the image viewers
people use there (imv, swayimg, full screen on a PNG of the same picture),
in a headless sway of their own at each output size and scale: how long
after the start the picture is on the output, the CPU the program had used
by then, and the peak resident memory with the picture up.

The output is watched by bench/wayland_frames, which copies every frame
that changes it (wlr-screencopy) with the time at which sway presented it:
the picture counts as there at the first frame after which the whole
output is what it is at the end, once nothing has changed for half a
second; the CPU is the program's (user and system, from /proc) then, its
wait since costing next to nothing. Peak memory is VmHWM, read from /proc
when the picture is up. Last, the CPU the show uses in a key wait: its CPU
clock (from /proc) before and after five seconds of nothing; and, in runs
of their own, when the show and the floor attach their first buffer to a
surface, from libwayland's own log of their requests (WAYLAND_DEBUG).
"""
import os
import subprocess
import sys
import threading
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from headless_sway import HeadlessSway
from processes import peak_kb
import picture_check

OUTPUT_SIZES = ((1280, 960), (1920, 1080), (3840, 2160))
SCALES = (1, 2)
SETTLED = 0.5
GIVE_UP = 15.0
IDLE_SECONDS = 5


def _cpu_ms(pid):
    """The CPU time of every thread of `pid` so far, to the nanosecond
    (schedstat's time on the CPU; /proc's stat counts in 10 ms ticks)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat", encoding="ascii") as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:  # a thread that has ended meanwhile
            pass
    return total / 1e6


class _Eye:
    """bench/wayland_frames on the output: the frames it copied, as
    (presentation time in seconds on the monotonic clock, hash)."""

    def __init__(self, sway, tool, screen=None):
        self.process = sway.start([tool] + ([screen] if screen else []), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = self.process.stdout.readline().split()
        if len(first) != 3:
            raise SystemExit(f"wayland_frames: {self.process.stderr.read()!r}")
        self.before = first[2]
        self.frames = []
        self.changed_at = None  # when, here, a frame last differed from the one before
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        previous = self.before
        for line in self.process.stdout:
            _, nanoseconds, digest = line.split()
            with self.lock:
                self.frames.append((int(nanoseconds) / 1e9, digest))
                if digest != previous:
                    self.changed_at = time.monotonic()
            previous = digest

    def close(self):
        """Ends the tool (writing its screen, if it was given a file)."""
        self.process.stdin.close()
        self.reader.join()
        if self.process.wait(timeout=60) != 0:
            raise SystemExit(f"wayland_frames: {self.process.stderr.read()!r}")


def _measure(sway, tool, command, folder, idle=0, screen=None):
    eye = _Eye(sway, tool, screen)
    start = time.monotonic()
    process = sway.start(command, cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    try:
        while True:
            time.sleep(0.02)
            now = time.monotonic()
            with eye.lock:
                changed_at = eye.changed_at
                last = eye.frames[-1][1] if eye.frames else eye.before
            if changed_at is not None and last != eye.before and now - changed_at >= SETTLED:
                break
            if process.poll() is not None:
                raise SystemExit(f"{command[0]} ended: {process.stderr.read()!r}")
            if now - start > GIVE_UP:
                raise SystemExit(f"{command[0]}: no picture after {GIVE_UP} s")
        peak = peak_kb(process.pid)
        cpu = _cpu_ms(process.pid)
        idle_cpu = -1
        if idle:
            before_idle = _cpu_ms(process.pid)
            time.sleep(idle)
            idle_cpu = _cpu_ms(process.pid) - before_idle
    finally:
        # The eye first: its last frame is the program's.
        eye.close()
        process.terminate()
        process.communicate()
    frames = eye.frames
    final = frames[-1][1]
    first = len(frames) - 1
    while first > 0 and frames[first - 1][1] == final:
        first -= 1
    return {"first_picture_ms": (frames[first][0] - start) * 1000, "peak_rss_kb": peak, "cpu_ms": cpu,
            "idle_cpu_ms": idle_cpu}


def _first_attach_ms(sway, command, folder):
    """How long after its start the program attached its first buffer, as
    libwayland logs it: each request with the wall clock's microseconds,
    kept to 32 bits, in milliseconds."""
    environment = dict(sway.environment, WAYLAND_DEBUG="client")
    start = time.clock_gettime_ns(time.CLOCK_REALTIME) // 1000
    process = sway.start(command, environment=environment, cwd=folder, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        for line in process.stderr:
            text = line.decode(errors="replace")
            if ".attach(wl_buffer@" in text:
                logged = round(float(text[text.index("[") + 1:text.index("]")]) * 1000)
                return ((logged - start) % (1 << 32)) / 1000
        raise SystemExit(f"{command[0]} attached no buffer")
    finally:
        process.terminate()
        process.communicate()


def _at(build, samples, size, scale, runs, progress):
    sway = HeadlessSway(*size, scale=scale)
    try:
        show = os.path.join(build, "diaporama")
        modules = [os.path.join(build, name) for name in os.listdir(build) if name.endswith(".so")]
        tools = [os.path.join(build, "bench", name)
                 for name in ("wayland_floor", "wayland_wire_floor", "wayland_frames")]
        programs = sway.install([show, *modules, *tools], "programs")
        tool = os.path.join(programs, "wayland_frames")
        picture = os.path.join(sway.home, "babylon5.rgb")
        png = os.path.join(sway.home, "babylon5.png")
        with Image.open(os.path.join(samples, "babylon5.pcx")) as image:
            with open(picture, "wb") as out:
                out.write(image.convert("RGB").tobytes())
            image.convert("RGB").save(png)
        folder = sway.install([os.path.join(samples, name) for name in ("babylon5.pcx", "nuages.bmp")]
                              + [picture, png], "pictures")
        commands = {"diaporama": [os.path.join(programs, "diaporama")],
                    "floor": [os.path.join(programs, "wayland_floor"), "babylon5.rgb"],
                    "static floor": [os.path.join(programs, "wayland_wire_floor"), "babylon5.rgb"],
                    "imv": ["imv-wayland", "-f", "babylon5.png"],
                    "swayimg": ["swayimg", "-f", "babylon5.png"]}
        at = f"Wayland {size[0]}x{size[1]} at scale {scale}"
        # Files and libraries into the caches, and each settled screen checked.
        for name, command in commands.items():
            screen = os.path.join(sway.home, f"{name}.ppm")
            _measure(sway, tool, command, folder, screen=screen)
            picture_check.check(screen, os.path.join(samples, "babylon5.pcx"), f"{name} on {at}",
                                exact=name in ("diaporama", "floor", "static floor"),
                                tolerance=0 if name == "diaporama" else picture_check.FLOOR_TOLERANCE)
            os.unlink(screen)
        progress(f"{at}: a {IDLE_SECONDS} s key wait")
        idle_cpu = _measure(sway, tool, commands["diaporama"], folder, IDLE_SECONDS)["idle_cpu_ms"]
        results = {name: [] for name in commands}
        for turn in range(runs):
            progress(f"{at}: run {turn + 1} of {runs}")
            order = list(commands) if turn % 2 == 0 else list(reversed(commands))
            for name in order:
                results[name].append(_measure(sway, tool, commands[name], folder))
        attached = {"diaporama": [], "floor": []}
        for turn in range(runs):
            progress(f"{at}: first buffers, run {turn + 1} of {runs}")
            for name in (attached if turn % 2 == 0 else reversed(list(attached))):
                attached[name].append(_first_attach_ms(sway, commands[name], folder))
    finally:
        sway.close()
    return {"runs": results, "idle_cpu_ms": idle_cpu, "attached_ms": attached}


def wayland_start_up(build, samples, runs, progress):
    """Each program's figures run by run, and the show's key wait, by
    (output size, scale)."""
    return {(size, scale): _at(build, samples, size, scale, runs, progress)
            for size in OUTPUT_SIZES for scale in SCALES}
