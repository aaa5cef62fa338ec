"""The Windows program under Wine against a floor of its own
(bench/windows_floor.exe: one StretchDIBits of the picture, no decoding),
side by side on an Xvfb of their own at each display size, no window
manager: how long after the start the first picture is on the screen, each
timed by bench/first_picture (the root window read back until it
settles), in runs that take turns, each settled screen checked against the
picture first. Then the CPU the show's process uses in a key wait
(five seconds of nothing, the most of three). Both run in one Wine prefix
whose wineserver is kept running, so that neither pays Wine's own start;
the CPU of Wine's server and desktop process is not the program's and is
not counted.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from harness import wine
from xvfb import Xvfb
import picture_check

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


def windows_start_up(build, windows_build, samples, runs, progress, sizes=DISPLAY_SIZES):
    """{display size: {"runs": {"diaporama", "floor": [figures, run by
    run]}, "idle_cpu_ms": the most of IDLE_RUNS waits, at the first size
    only}}."""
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
        # The floor takes the file's 8-bit colours, the show's DAC 6 bits of each.
        tolerance = {"diaporama": 0, "floor": picture_check.FLOOR_TOLERANCE}
        for size in sizes:
            server = Xvfb(*size)
            prefix = None
            try:
                prefix = wine.Prefix(server.name, template)
                # Files into the caches, and each settled screen checked.
                for name, command in programs.items():
                    screen = os.path.join(folder, "screen.ppm")
                    measure(tool, ["--screen", screen] + command, folder, prefix.environment)
                    picture_check.check(screen, os.path.join(samples, "babylon5.pcx"),
                                        f"{name} under Wine at {size[0]}x{size[1]}", tolerance=tolerance[name])
                    os.unlink(screen)
                results = {name: [] for name in programs}
                for turn in range(runs):
                    progress(f"Windows under Wine at {size[0]}x{size[1]}: run {turn + 1} of {runs}")
                    order = list(programs) if turn % 2 == 0 else list(reversed(programs))
                    for name in order:
                        results[name].append(measure(tool, programs[name], folder, prefix.environment))
                idle = []
                if size == sizes[0]:
                    for turn in range(IDLE_RUNS):
                        progress(f"Windows under Wine: {IDLE_SECONDS} s key wait {turn + 1} of {IDLE_RUNS}")
                        idle.append(measure(tool, programs["diaporama"], folder, prefix.environment,
                                            IDLE_SECONDS)["idle_cpu_ms"])
            finally:
                if prefix is not None:
                    prefix.close()
                server.close()
            figures[size] = {"runs": results, "idle_cpu_ms": max(idle) if idle else None}
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return figures


if __name__ == "__main__":
    import json

    result = windows_start_up(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 5,
                              lambda text: print(text, file=sys.stderr))
    print(json.dumps({f"{w}x{h}": value for (w, h), value in result.items()}, indent=1))
