"""The show's Wayland window against a floor of its own (bench/wayland_floor:
the least a Wayland client does to show the picture) and the image viewers
people use there (imv, swayimg, full screen on a PNG of the same picture),
in a headless sway of their own, 1920 x 1080 at scale 1 and 2: how long
after the start the picture is on the output, the CPU the program had used
by then, and the peak resident memory with the picture up.

The output is read back with grim, one row across its middle, from just
before the program starts until the row has not changed for half a second;
the picture counts as there at the end of the first capture that saw the
row as it is at the end; the CPU is the program's (user and system, from
/proc) when it is seen to have settled, its wait since costing next to
nothing. A capture takes some 20 ms (grim's own start):
four run side by side, staggered, so that a figure is late by some 5 ms,
for both programs alike; the medians of interleaved runs are compared. Peak memory is VmHWM, read from
/proc when the picture is up. Last, the CPU the show uses in a key wait:
its CPU clock (from /proc) before and after five seconds of nothing, with
no captures meanwhile.
"""
import os
import statistics
import subprocess
import sys
import threading
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from headless_sway import HeadlessSway
from processes import peak_kb

OUTPUT_SIZE = (1920, 1080)
SCALES = (1, 2)
SETTLED = 0.5
GIVE_UP = 15.0
CAPTURES = 4
IDLE_SECONDS = 5


def _row(sway):
    # grim's geometry is in the compositor's units: one row of them, read
    # back in the output's own pixels.
    width, height = (side // sway.scale for side in OUTPUT_SIZE)
    return sway.run(["grim", "-s", str(sway.scale), "-g", f"0,{height // 2} {width}x1", "-t", "ppm",
                     "-"]).stdout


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


def _measure(sway, command, folder, idle=0):
    before = _row(sway)
    samples = []  # (seconds after the start, row), as the captures end
    lock = threading.Lock()
    done = threading.Event()

    def capture(delay):
        time.sleep(delay)
        while not done.is_set():
            row = _row(sway)
            with lock:
                samples.append((time.monotonic() - start, row))

    start = time.monotonic()
    process = sway.start(command, cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    captures = [threading.Thread(target=capture, args=(0.005 * turn,)) for turn in range(CAPTURES)]
    for thread in captures:
        thread.start()
    try:
        while True:
            time.sleep(0.05)
            with lock:
                ordered = sorted(samples, key=lambda sample: sample[0])
            now = time.monotonic() - start
            if ordered and ordered[-1][1] != before:
                last_change = max((t for (t, r), (_, p) in zip(ordered[1:], ordered) if r != p),
                                  default=ordered[0][0])
                if now - last_change >= SETTLED:
                    break
            if process.poll() is not None:
                raise SystemExit(f"{command[0]} ended: {process.stderr.read()!r}")
            if now > GIVE_UP:
                raise SystemExit(f"{command[0]}: no picture after {GIVE_UP} s")
        peak = peak_kb(process.pid)
        cpu = _cpu_ms(process.pid)
        done.set()
        for thread in captures:
            thread.join()
        idle_cpu = -1
        if idle:
            before_idle = _cpu_ms(process.pid)
            time.sleep(idle)
            idle_cpu = _cpu_ms(process.pid) - before_idle
    finally:
        done.set()
        for thread in captures:
            thread.join()
        process.terminate()
        process.communicate()
    final = ordered[-1][1]
    first = len(ordered) - 1
    while first > 0 and ordered[first - 1][1] == final:
        first -= 1
    return {"first_picture_ms": ordered[first][0] * 1000, "peak_rss_kb": peak, "cpu_ms": cpu,
            "idle_cpu_ms": idle_cpu}


def _at_scale(build, samples, scale, runs, progress):
    sway = HeadlessSway(*OUTPUT_SIZE, scale=scale)
    try:
        show = os.path.join(build, "diaporama")
        modules = [os.path.join(build, name) for name in os.listdir(build) if name.endswith(".so")]
        programs = sway.install([show, *modules, os.path.join(build, "bench", "wayland_floor")],
                                "programs")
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
                    "imv": ["imv-wayland", "-f", "babylon5.png"],
                    "swayimg": ["swayimg", "-f", "babylon5.png"]}
        for command in commands.values():  # files and libraries into the caches
            _measure(sway, command, folder)
        at = f"start-up on Wayland at scale {scale}"
        progress(f"{at}: a {IDLE_SECONDS} s key wait")
        idle_cpu = _measure(sway, commands["diaporama"], folder, IDLE_SECONDS)["idle_cpu_ms"]
        results = {name: [] for name in commands}
        for turn in range(runs):
            progress(f"{at}: run {turn + 1} of {runs}")
            order = list(commands) if turn % 2 == 0 else list(reversed(commands))
            for name in order:
                results[name].append(_measure(sway, commands[name], folder))
    finally:
        sway.close()
    figures = {name: {key: statistics.median(run[key] for run in runs_of)
                      for key in ("first_picture_ms", "peak_rss_kb", "cpu_ms")}
               for name, runs_of in results.items()}
    figures["diaporama"]["idle_cpu_ms"] = idle_cpu
    return figures


def wayland_start_up(build, samples, runs, progress):
    """Medians of each program's figures, by scale, then by name."""
    return {scale: _at_scale(build, samples, scale, runs, progress) for scale in SCALES}
