"""The Windows program under Wine against a floor of its own
(bench/windows_floor.exe: one StretchDIBits of the picture, no decoding),
side by side on an Xvfb of their own at each display size, no window
manager: how long after the start the first picture is on the screen, each
timed by bench/first_picture (the root window's middle row read back until
it settles), in runs that take turns; the ratio of each pair of runs, its
median and its range. Then the CPU the show's process uses in a key wait
(five seconds of nothing, the most of three). Both run in one Wine prefix
whose wineserver is kept running, so that neither pays Wine's own start;
the CPU of Wine's server and desktop process is not the program's and is
not counted.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from harness import wine
from xvfb import Xvfb

DISPLAY_SIZES = ((1280, 960), (1920, 1080))
IDLE_SECONDS = 5
IDLE_RUNS = 3


def packed_dib(picture_path, dib_path):
    """The picture as the floor takes it: a BITMAPINFOHEADER for 320 x 200
    top-down 8-bit pixels, its 256 colours (blue, green, red, 0), the
    pixels."""
    with Image.open(picture_path) as picture:
        palette = picture.getpalette()
        palette += [0] * (768 - len(palette))
        pixels = picture.tobytes()
    header = (40).to_bytes(4, "little") + (320).to_bytes(4, "little", signed=True) \
        + (-200).to_bytes(4, "little", signed=True) + (1).to_bytes(2, "little") + (8).to_bytes(2, "little") \
        + bytes(4) + (len(pixels)).to_bytes(4, "little") + bytes(8) + (256).to_bytes(4, "little") + bytes(4)
    colours = b"".join(bytes((palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)) for i in range(256))
    with open(dib_path, "wb") as dib:
        dib.write(header + colours + pixels)


def measure(tool, command, folder, environment, idle=0):
    arguments = [tool] + (["--idle", str(idle)] if idle else []) + command
    run = subprocess.run(arguments, cwd=folder, env=environment, capture_output=True, text=True, timeout=120,
                         check=False)
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(command)}: first_picture failed:\n{run.stderr}")
    return {key: float(value) for key, value in (item.split("=") for item in run.stdout.split())}


def windows_start_up(build, windows_build, samples, runs, progress):
    """{display size: {"diaporama", "floor": median ms, "ratio": (median,
    lowest, highest), "idle_cpu_ms": the most of IDLE_RUNS waits}}."""
    tool = os.path.abspath(os.path.join(build, "bench", "first_picture"))
    show = os.path.abspath(os.path.join(windows_build, "diaporama.exe"))
    floor = os.path.abspath(os.path.join(windows_build, "windows_floor.exe"))
    template = os.path.abspath(os.path.join(windows_build, "wine", "prefix"))
    progress("Windows: the Wine prefix")
    wine.make_prefix(template)
    folder = tempfile.mkdtemp(prefix="diaporama-bench-windows-")
    figures = {}
    try:
        for name in ("babylon5.pcx", "nuages.bmp"):
            shutil.copyfile(os.path.join(samples, name), os.path.join(folder, name))
        packed_dib(os.path.join(folder, "babylon5.pcx"), os.path.join(folder, "babylon5.dib"))
        programs = {"diaporama": ["wine", show], "floor": ["wine", floor, "babylon5.dib"]}
        for size in DISPLAY_SIZES:
            server = Xvfb(*size)
            prefix = None
            try:
                prefix = wine.Prefix(server.name, template)
                for command in programs.values():  # files into the caches
                    measure(tool, command, folder, prefix.environment)
                results = {name: [] for name in programs}
                for turn in range(runs):
                    progress(f"Windows under Wine at {size[0]}x{size[1]}: run {turn + 1} of {runs}")
                    order = list(programs) if turn % 2 == 0 else list(reversed(programs))
                    for name in order:
                        results[name].append(measure(tool, programs[name], folder, prefix.environment))
                idle = []
                if size == DISPLAY_SIZES[0]:
                    for turn in range(IDLE_RUNS):
                        progress(f"Windows under Wine: {IDLE_SECONDS} s key wait {turn + 1} of {IDLE_RUNS}")
                        idle.append(measure(tool, programs["diaporama"], folder, prefix.environment,
                                            IDLE_SECONDS)["idle_cpu_ms"])
            finally:
                if prefix is not None:
                    prefix.close()
                server.close()
            times = {name: [run["first_picture_ms"] for run in results[name]] for name in programs}
            ratios = [ours / theirs for ours, theirs in zip(times["diaporama"], times["floor"])]
            figures[size] = {"diaporama": statistics.median(times["diaporama"]),
                             "floor": statistics.median(times["floor"]),
                             "ratio": (statistics.median(ratios), min(ratios), max(ratios)),
                             "idle_cpu_ms": max(idle) if idle else None}
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return figures


if __name__ == "__main__":
    import json

    result = windows_start_up(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 5,
                              lambda text: print(text, file=sys.stderr))
    print(json.dumps({f"{w}x{h}": value for (w, h), value in result.items()}, indent=1))
