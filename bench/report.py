"""The show against its peers, in one run, as one table (make bench).

Decoding: bench/decoding_bench (Google Benchmark), repeated in random
order, medians. Start-up: the real binary, feh and bench/floor_window (the
least an xcb client does to show the picture) side by side in an X server
of their own (Xvfb, no window manager) at each display size, interleaved,
each timed by bench/first_picture from the start of the process to its
picture on the screen, medians; peak memory is the program's own VmHWM,
for the show at its second picture; then the CPU each uses over a
five-second wait. With --package, the show of the Debian package too,
unpacked, against the build tree's: its first picture and the shared
objects it maps. On Wayland: the show against a floor of its own
(bench/wayland_floor) in a headless sway (bench/wayland_start_up.py). In
the terminal: the show against the chafa command drawing the same pictures
at the same size, in each way of drawing (bench/terminal_drawing.py). In a
web page: the page that make web builds against a floor page in headless
Chromium (bench/web_start_up.py). On Windows: diaporama.exe under Wine
against a floor Win32 program of its own (bench/windows_start_up.py), and
its size.

    report.py BUILD_FOLDER SAMPLES_FOLDER [--runs N] [--package DEB] [--web PAGE_FOLDER]
              [--windows WINDOWS_BUILD_FOLDER]

The table goes to standard output and to BUILD_FOLDER/bench-table.md.
Figures are reported, never asserted: a shared machine is noisy.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from xvfb import Xvfb
from wayland_start_up import OUTPUT_SIZE, wayland_start_up
from terminal_drawing import CELL as TERMINAL_CELL, MODES as TERMINAL_MODES, terminal_drawing
from web_start_up import VIEWPORT, web_start_up
from windows_start_up import windows_start_up

DISPLAY_SIZES = ((1280, 960), (1920, 1080))
IDLE_SECONDS = 5
IDLE_RUNS = 3


def progress(text):
    print(text, file=sys.stderr, flush=True)


# ------------------------------------------------------------- decoding

def decoding(build, samples):
    """Median time in ms of each decoding benchmark, by name."""
    program = os.path.join(build, "bench", "decoding_bench")
    run = subprocess.run(
        [program, "--benchmark_format=json", "--benchmark_repetitions=12",
         "--benchmark_enable_random_interleaving=true",
         "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.1", samples],
        capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"decoding_bench failed:\n{run.stderr}")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    medians = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            # show/pcx/loadpcx: what is measured, then the file and decoder
            name = entry["run_name"].split("/", 1)[1]
            medians[name] = entry["real_time"] * scale[entry["time_unit"]]
    return medians


# ------------------------------------------------------------- start-up

def measure(tool, command, folder, environment, idle=0, key=False):
    """One run of first_picture: its figures, by name."""
    arguments = [tool] + (["--idle", str(idle)] if idle else []) + (["--key"] if key else [])
    run = subprocess.run(arguments + command, cwd=folder, env=environment, capture_output=True,
                         text=True, timeout=60, check=False)
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(command)}: first_picture failed:\n{run.stderr}")
    return {key: float(value) for key, value in
            (item.split("=") for item in run.stdout.split())}


def start_up(build, samples, runs, package=None):
    """{display size: {program: figures}}; with `package`, a .deb, its show
    as "package"."""
    tool = os.path.abspath(os.path.join(build, "bench", "first_picture"))
    show = os.path.abspath(os.path.join(build, "diaporama"))
    floor = os.path.abspath(os.path.join(build, "bench", "floor_window"))
    folder = tempfile.mkdtemp(prefix="diaporama-bench-")
    figures = {}
    try:
        for name in ("babylon5.pcx", "nuages.bmp"):
            shutil.copyfile(os.path.join(samples, name), os.path.join(folder, name))
        # feh reads no PCX: the same picture as PNG; the floor takes it as
        # the 32-bit pixels it uploads.
        with Image.open(os.path.join(folder, "babylon5.pcx")) as picture:
            picture.save(os.path.join(folder, "babylon5.png"))
            # Blue, green, red and a pad byte a pixel: the server's order.
            red, green, blue = picture.convert("RGB").split()
            pad = Image.new("L", picture.size)
            with open(os.path.join(folder, "babylon5.xrgb"), "wb") as raw:
                raw.write(Image.merge("RGBA", (blue, green, red, pad)).tobytes())
        programs = {"diaporama": [show], "feh": ["feh", "-F", "-Z", "babylon5.png"],
                    "floor": [floor, "babylon5.xrgb"]}
        second_picture = {"diaporama": True, "feh": False, "floor": False}
        if package:
            root = os.path.join(folder, "package")
            subprocess.run(["dpkg-deb", "-x", package, root], check=True)
            programs["package"] = [os.path.join(root, "usr", "bin", "diaporama")]
            second_picture["package"] = True

        for size in DISPLAY_SIZES:
            server = Xvfb(*size)
            try:
                environment = dict(os.environ)
                for name in ("WAYLAND_DISPLAY", "DIAPORAMA_SCREEN"):
                    environment.pop(name, None)
                environment["DISPLAY"] = server.name
                for name, command in programs.items():  # files and libraries into the caches
                    measure(tool, command, folder, environment, key=second_picture[name])
                results = {name: [] for name in programs}
                for turn in range(runs):
                    progress(f"start-up at {size[0]}x{size[1]}: run {turn + 1} of {runs}")
                    order = list(programs) if turn % 2 == 0 else list(reversed(programs))
                    for name in order:
                        results[name].append(measure(tool, programs[name], folder, environment,
                                                     key=second_picture[name]))
                idle = {name: [] for name in programs}
                if size == DISPLAY_SIZES[0]:
                    for turn in range(IDLE_RUNS):
                        progress(f"start-up: {IDLE_SECONDS} s key wait {turn + 1} of {IDLE_RUNS}")
                        for name, command in programs.items():
                            if name == "package":
                                continue
                            idle[name].append(measure(tool, command, folder, environment,
                                                      IDLE_SECONDS)["idle_cpu_ms"])
            finally:
                server.close()

            def median(name, key):
                return statistics.median(run[key] for run in results[name])

            figures[size] = {name: {"first_picture_ms": median(name, "first_picture_ms"),
                                    "peak_rss_kb": median(name, "peak_rss_kb"),
                                    "objects": median(name, "objects"),
                                    "idle_cpu_ms": max(idle[name]) if idle[name] else None}
                             for name in programs}
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return figures


# ---------------------------------------------------------------- table

def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {os.cpu_count()} cores"


def versions():
    names = {"libsdl2-2.0-0": "SDL", "libsdl2-image-2.0-0": "SDL_image",
             "libbenchmark1debian": "Google Benchmark", "feh": "feh", "imv": "imv",
             "swayimg": "swayimg", "sway": "sway"}
    found = []
    for package, label in names.items():
        run = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                             capture_output=True, text=True, check=False)
        if run.returncode == 0 and run.stdout:
            found.append(f"{label} {run.stdout.split('+')[0].split('-')[0]}")
    return ", ".join(found)


def table(decoded, started, wayland, terminal, web, windows, runs):
    def ms(value):
        return f"{value * 1000:.0f} µs" if value < 1 else f"{value:.1f} ms"

    def mib(kb):
        return f"{kb / 1024:.1f} MiB"

    rows = []

    def row(figure, ours, peer, ours_value, peer_value, limit):
        ratio = ours_value / peer_value if peer_value else None
        if limit is None:
            met = "-"
        else:
            met = "yes" if ratio is not None and ratio <= limit else "no"
        rows.append((figure, ours, peer, "-" if ratio is None else f"{ratio:.2f}",
                     "-" if limit is None else f"≤ {limit}", met))

    for kind, picture, show, peer, peer_label in (
            ("pcx", "babylon5.pcx", "loadpcx", "IMG_Load", "SDL_image IMG_Load"),
            ("bmp", "nuages.bmp", "loadbmp", "SDL_LoadBMP", "SDL_LoadBMP")):
        ours = decoded[f"{kind}/{show}"]
        limit = 0.25 if kind == "pcx" else 0.75
        row(f"Decoding {picture}", f"{show} {ms(ours)}", f"{peer_label} {ms(decoded[f'{kind}/{peer}'])}",
            ours, decoded[f"{kind}/{peer}"], limit)
        row(f"Decoding {picture}", f"{show} {ms(ours)}", f"floor {ms(decoded[f'{kind}/floor'])}",
            ours, decoded[f"{kind}/floor"], 3)
        if f"{kind}/byte_floor" in decoded:
            row(f"Decoding {picture}", f"{show} {ms(ours)}",
                f"floor, a byte at a time {ms(decoded[f'{kind}/byte_floor'])}",
                ours, decoded[f"{kind}/byte_floor"], None)

    for size, figures in started.items():
        show, feh, floor = figures["diaporama"], figures["feh"], figures["floor"]
        at = f" ({size[0]} × {size[1]})"
        row("First picture on the screen" + at, ms(show["first_picture_ms"]),
            f"feh -F -Z {ms(feh['first_picture_ms'])}",
            show["first_picture_ms"], feh["first_picture_ms"], 0.25)
        row("First picture on the screen" + at, ms(show["first_picture_ms"]),
            f"xcb floor {ms(floor['first_picture_ms'])}",
            show["first_picture_ms"], floor["first_picture_ms"], 1.5)
        row("Peak memory (VmHWM)" + at, mib(show["peak_rss_kb"]), f"feh {mib(feh['peak_rss_kb'])}",
            show["peak_rss_kb"], feh["peak_rss_kb"], 0.25)
        rows.append(("Shared objects mapped" + at, f"{show['objects']:.0f}",
                     f"feh {feh['objects']:.0f}, floor {floor['objects']:.0f}", "-", "≤ 15",
                     "yes" if show["objects"] <= 15 else "no"))
        if show["idle_cpu_ms"] is not None:
            idle_met = "yes" if show["idle_cpu_ms"] < 10 else "no"
            rows.append((f"CPU during a {IDLE_SECONDS} s key wait" + at, f"{show['idle_cpu_ms']:.2f} ms",
                         f"feh {feh['idle_cpu_ms']:.2f} ms", "-", "< 10 ms", idle_met))
        if "package" in figures:
            # Installed, the show adds nothing: within the noise of these
            # medians.
            installed = figures["package"]
            row("First picture, Debian package" + at, ms(installed["first_picture_ms"]),
                f"build tree {ms(show['first_picture_ms'])}",
                installed["first_picture_ms"], show["first_picture_ms"], 1.05)
            rows.append(("Shared objects mapped, Debian package" + at, f"{installed['objects']:.0f}",
                         f"build tree {show['objects']:.0f}", "-", "= build tree",
                         "yes" if installed["objects"] == show["objects"] else "no"))

    for scale, figures in wayland.items():
        show = figures["diaporama"]
        at = f" on Wayland (scale {scale})"
        for peer, goal in (("floor", 1.15), ("imv", None), ("swayimg", None)):
            other = figures[peer]
            row("First picture" + at, ms(show["first_picture_ms"]),
                f"{peer} {ms(other['first_picture_ms'])}", show["first_picture_ms"],
                other["first_picture_ms"], goal)
            row("CPU to the first picture" + at, ms(show["cpu_ms"]), f"{peer} {ms(other['cpu_ms'])}",
                show["cpu_ms"], other["cpu_ms"], goal)
            row("Peak memory (VmHWM)" + at, mib(show["peak_rss_kb"]),
                f"{peer} {mib(other['peak_rss_kb'])}", show["peak_rss_kb"], other["peak_rss_kb"],
                1.5 if peer == "floor" else None)
        rows.append((f"CPU during a {IDLE_SECONDS} s key wait" + at, f"{show['idle_cpu_ms']:.2f} ms",
                     "-", "-", "< 10 ms", "yes" if show["idle_cpu_ms"] < 10 else "no"))

    drawn, threads = terminal
    for (mode, cells), programs in drawn.items():
        show, chafa = programs["diaporama"], programs["chafa"]
        at = f" ({mode}, {cells[0]} × {cells[1]} cells)"
        row("Terminal: both pictures drawn, start to end" + at, ms(show["time_ms"]),
            f"chafa {ms(chafa['time_ms'])}", show["time_ms"], chafa["time_ms"], 1.0)
        row("Terminal: bytes written" + at, f"{show['bytes'] / 1024:.0f} KiB",
            f"chafa {chafa['bytes'] / 1024:.0f} KiB", show["bytes"], chafa["bytes"], 1.0)
        row("Terminal: CPU (user and system)" + at, ms(show["cpu_ms"]), f"chafa {ms(chafa['cpu_ms'])}",
            show["cpu_ms"], chafa["cpu_ms"], 1.0)
        row("Terminal: peak memory (maxrss)" + at, mib(show["peak_kb"]), f"chafa {mib(chafa['peak_kb'])}",
            show["peak_kb"], chafa["peak_kb"], 1.0)
    cores = os.cpu_count() or 1
    for mode, count in threads.items():
        rows.append((f"Terminal: threads at a key wait ({mode})", f"{count}", f"{cores} cores", "-",
                     "≤ 5", "yes" if count <= 5 else "no"))

    sizes = web["sizes"]
    total = sum(sizes.values())
    rows.append(("Web page's own files, gzipped", f"{total / 1000:.1f} KB",
                 ", ".join(f"{name} {size / 1000:.1f} KB" for name, size in sizes.items()), "-", "≤ 40 KB",
                 "yes" if total <= 40000 else "no"))
    show, floor = web["diaporama"], web["floor"]
    row("Web page: navigation to the first picture", ms(show["first_picture_ms"]),
        f"floor page {ms(floor['first_picture_ms'])}", show["first_picture_ms"], floor["first_picture_ms"], 1.5)
    row("Web page: renderer peak memory (VmHWM)", mib(show["peak_rss_kb"]),
        f"floor page {mib(floor['peak_rss_kb'])}", show["peak_rss_kb"], floor["peak_rss_kb"], 1.2)
    rows.append((f"Web page: renderer CPU during a {IDLE_SECONDS} s key wait", f"{show['idle_cpu_ms']:.2f} ms",
                 f"floor page {floor['idle_cpu_ms']:.2f} ms", "-", "< 10 ms",
                 "yes" if show["idle_cpu_ms"] < 10 else "no"))

    if windows is not None:
        figures, size = windows
        rows.append(("diaporama.exe, one file", f"{size / 1024:.0f} KiB", "-", "-", "≤ 1536 KiB",
                     "yes" if size <= 1536 * 1024 else "no"))
        for (width, height), measured in figures.items():
            ratio, lowest, highest = measured["ratio"]
            rows.append((f"Windows under Wine: first picture ({width} × {height})", ms(measured["diaporama"]),
                         f"StretchDIBits floor {ms(measured['floor'])}",
                         f"{ratio:.2f} ({lowest:.2f} to {highest:.2f})", "≤ 1.2", "yes" if ratio <= 1.2 else "no"))
            if measured["idle_cpu_ms"] is not None:
                rows.append((f"Windows under Wine: CPU during a {IDLE_SECONDS} s key wait ({width} × {height})",
                             f"{measured['idle_cpu_ms']:.2f} ms", "-", "-", "< 10 ms",
                             "yes" if measured["idle_cpu_ms"] < 10 else "no"))

    header = ("Figure", "diaporama", "Peer", "Ratio", "Goal", "Met")
    lines = [
        f"Machine: {machine()}. {versions()}.",
        f"Decoding: medians of 12 repetitions in random order. Start-up: Xvfb "
        f"{' and '.join(f'{w}x{h}' for w, h in DISPLAY_SIZES)}, no window manager, medians of "
        f"{runs} interleaved runs; CPU: the most of {IDLE_RUNS} waits. Wayland: headless sway "
        f"{OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]} at scale {' and '.join(map(str, wayland))}, medians of "
        f"{runs} interleaved runs; imv and swayimg full screen on a PNG of the picture. Terminal: a "
        f"pseudo-terminal of {TERMINAL_CELL[0]}x{TERMINAL_CELL[1]}-pixel cells, TERM "
        f"{', '.join(term for term, _ in TERMINAL_MODES.values())}, medians of {runs} interleaved runs. Web page: headless "
        f"Chromium {VIEWPORT[0]}x{VIEWPORT[1]}, a fresh browser each run, medians of {runs} interleaved "
        f"runs against a page that draws the picture from a PNG; CPU: the most of {IDLE_RUNS} waits. "
        f"Windows: Wine on Xvfb, no window manager, {runs} runs taking turns with the floor; the ratio is "
        f"the median of the runs' ratios, with their range.",
        "",
        "| " + " | ".join(header) + " |",
        "|" + "|".join("---" for _ in header) + "|",
    ]
    lines += ["| " + " | ".join(cells) + " |" for cells in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("samples")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--package", help="the Debian package (make deb) to time as well")
    parser.add_argument("--web", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-web"),
                        help="the folder that make web builds the page in")
    parser.add_argument("--windows", help="the folder that make bench builds diaporama.exe and its floor in")
    arguments = parser.parse_args()

    progress("decoding: 7 benchmarks, 12 repetitions each")
    decoded = decoding(arguments.build, arguments.samples)
    started = start_up(arguments.build, arguments.samples, arguments.runs, arguments.package)
    wayland = wayland_start_up(arguments.build, arguments.samples, arguments.runs, progress)
    terminal = terminal_drawing(arguments.build, arguments.samples, arguments.runs, progress)
    web = web_start_up(arguments.web, arguments.samples, arguments.runs, progress)
    windows = None
    if arguments.windows:
        windows = (windows_start_up(arguments.build, arguments.windows, arguments.samples, arguments.runs, progress),
                   os.path.getsize(os.path.join(arguments.windows, "diaporama.exe")))
    text = table(decoded, started, wayland, terminal, web, windows, arguments.runs)
    with open(os.path.join(arguments.build, "bench-table.md"), "w", encoding="utf-8") as out:
        out.write(text + "\n")
    print(text)


if __name__ == "__main__":
    main()
