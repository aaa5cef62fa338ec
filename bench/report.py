"""The show against its peers, in one run, as one table (make bench).

Decoding: bench/decoding_bench (Google Benchmark), repeated in random
order. Start-up: the real binary, feh, imv and bench/floor_window (the
least an xcb client does to show the picture; built as the show is, and
wholly static beside it) side by side in an X server of their own (Xvfb,
no window manager) at each display size, interleaved, each timed by
bench/first_picture from the start of the process to the first moment the
whole screen is what it settles on; peak memory is the program's own
VmHWM, for the show at its second picture; then the CPU each uses over a
five-second wait. With --package, the show of the Debian package too,
unpacked, against the build tree's: its first picture and the shared
objects it maps. On Wayland: the show against a floor of its own
(bench/wayland_floor), imv and swayimg in a headless sway at each output
size and scale, timed at sway's own presentation of each frame
(bench/wayland_start_up.py). In the terminal: the show against the chafa
command drawing the same pictures at the same size, in each way of drawing
(bench/terminal_drawing.py). In a web page: the page that make web builds
against a floor page in headless Chromium, to the frame that presents the
picture (bench/web_start_up.py). On the Linux console: the show against
fbi in a virtual machine (bench/console_start_up.py). On Windows:
diaporama.exe under Wine against a floor Win32 program of its own
(bench/windows_start_up.py) at each display size, and its size. Every
settled screen of the show and of the floors is checked against the
picture first.

Each ratio is the show's figure over the other's, run by run (the two ran
side by side), given as the median of those ratios and their range.

    report.py BUILD_FOLDER SAMPLES_FOLDER [--runs N] [--package DEB] [--web PAGE_FOLDER]
              [--windows WINDOWS_BUILD_FOLDER] [--page docs/performance.md]

The table goes to standard output and to BUILD_FOLDER/bench-table.md; with
--page, it replaces the tables of that page. Figures are reported, never
asserted, but for one: a loader slower than 1.2 times its stream floor
fails the run, loudly, once everything is written.
"""
import argparse
import datetime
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
import picture_check
from wayland_start_up import OUTPUT_SIZES, SCALES, wayland_start_up
from terminal_drawing import CELL as TERMINAL_CELL, MODES as TERMINAL_MODES, terminal_drawing
from web_start_up import MEMORY_RUNS, VIEWPORT, web_start_up
from console_start_up import console_rows, console_start_up
from windows_start_up import windows_start_up

DISPLAY_SIZES = ((1280, 960), (1920, 1080), (3840, 2160), (7680, 4320))
IDLE_SECONDS = 5
IDLE_RUNS = 3
REPETITIONS = 12
# A loader slower than this many times its stream floor fails the run.
STREAM_FLOOR_LIMIT = 1.2


def progress(text):
    print(text, file=sys.stderr, flush=True)


# ------------------------------------------------------------- decoding

def decoding(build, samples):
    """Each decoding benchmark's time in ms, repetition by repetition, by
    name."""
    program = os.path.join(build, "bench", "decoding_bench")
    run = subprocess.run(
        [program, "--benchmark_format=json", f"--benchmark_repetitions={REPETITIONS}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1", samples],
        capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"decoding_bench failed:\n{run.stderr}")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    times = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            # show/pcx/loadpcx: what is measured, then the file and decoder
            name = entry["run_name"].replace(" ", "").split("/", 1)[1]
            times.setdefault(name, []).append(entry["real_time"] * scale[entry["time_unit"]])
    return times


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
    """{display size: {"runs": {program: [figures, run by run]}, "idle":
    {program: CPU ms of the key wait}}}; with `package`, a .deb, its show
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
                    "imv": ["imv-x11", "-f", "babylon5.png"],
                    "floor": [floor, "babylon5.xrgb"], "static floor": [floor + "_static", "babylon5.xrgb"]}
        second_picture = {name: name == "diaporama" for name in programs}
        if package:
            root = os.path.join(folder, "package")
            subprocess.run(["dpkg-deb", "-x", package, root], check=True)
            programs["package"] = [os.path.join(root, "usr", "bin", "diaporama")]
            second_picture["package"] = True
        # The show and the floors must show the picture itself; the viewers
        # scale it their own way.
        exact = {"diaporama": 0, "package": 0, "floor": picture_check.FLOOR_TOLERANCE,
                 "static floor": picture_check.FLOOR_TOLERANCE}

        for size in DISPLAY_SIZES:
            server = Xvfb(*size)
            try:
                environment = dict(os.environ)
                for name in ("WAYLAND_DISPLAY", "DIAPORAMA_SCREEN"):
                    environment.pop(name, None)
                environment["DISPLAY"] = server.name
                at = f"{size[0]}x{size[1]}"
                # Files and libraries into the caches, and each settled
                # screen checked.
                for name, command in programs.items():
                    screen = os.path.join(folder, "screen.ppm")
                    measure(tool, ["--screen", screen] + command, folder, environment,
                            key=second_picture[name])
                    picture_check.check(screen, os.path.join(samples, "babylon5.pcx"), f"{name} at {at}",
                                        exact=name in exact, tolerance=exact.get(name, 0))
                    os.unlink(screen)
                results = {name: [] for name in programs}
                for turn in range(runs):
                    progress(f"start-up at {at}: run {turn + 1} of {runs}")
                    order = list(programs) if turn % 2 == 0 else list(reversed(programs))
                    for name in order:
                        results[name].append(measure(tool, programs[name], folder, environment,
                                                     key=second_picture[name]))
                idle = {}
                if size == DISPLAY_SIZES[0]:
                    for turn in range(IDLE_RUNS):
                        progress(f"start-up: {IDLE_SECONDS} s key wait {turn + 1} of {IDLE_RUNS}")
                        for name in ("diaporama", "feh", "floor"):
                            idle.setdefault(name, []).append(
                                measure(tool, programs[name], folder, environment, IDLE_SECONDS)["idle_cpu_ms"])
            finally:
                server.close()
            figures[size] = {"runs": results, "idle": {name: max(waits) for name, waits in idle.items()}}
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


def ms(value):
    return f"{value * 1000:.1f} µs" if value < 1 else f"{value:.1f} ms"


def mib(kb):
    return f"{kb / 1024:.1f} MiB"


class Table:
    """The rows of the report, and the limits that failed."""

    HEADER = ("Figure", "diaporama", "Peer", "Ratio", "Range", "Goal", "Met")

    def __init__(self):
        self.rows = []
        self.failed = []

    def ratio(self, figure, ours, peer, peer_label, show_as, goal=None, guard=None):
        """A row for the pairwise ratios of `ours` over `peer` (figures run
        by run), their medians shown by `show_as`; `goal` is met at a
        median ratio no greater; past `guard`, the run fails."""
        ratios = sorted(a / b for a, b in zip(ours, peer) if b)
        median = statistics.median(ratios)
        met = "-"
        if goal is not None:
            met = "yes" if median <= goal else "no"
        if guard is not None and median > guard:
            met = f"**FAILED** (> {guard})"
            self.failed.append(f"{figure}: {median:.2f} × {peer_label}, more than {guard} ×")
        self.rows.append((figure, show_as(statistics.median(ours)),
                          f"{peer_label} {show_as(statistics.median(peer))}", f"{median:.2f}",
                          f"{ratios[0]:.2f}–{ratios[-1]:.2f}", "-" if goal is None else f"≤ {goal}", met))

    def plain(self, figure, ours, peer, goal, met):
        self.rows.append((figure, ours, peer, "-", "-", goal, met))

    def markdown(self):
        lines = ["| " + " | ".join(self.HEADER) + " |", "|" + "|".join("---" for _ in self.HEADER) + "|"]
        return lines + ["| " + " | ".join(cells) + " |" for cells in self.rows]


def column(runs, key):
    return [run[key] for run in runs]


def decoding_rows(table, decoded):
    for kind, picture, show, peer, peer_label, peer_goal, stream_label, stream_goal in (
            ("pcx", "babylon5.pcx", "loadpcx", "IMG_Load", "SDL_image IMG_Load", 0.25,
             "stream floor, a byte a read", 1.0),
            ("bmp", "nuages.bmp", "loadbmp", "SDL_LoadBMP", "SDL_LoadBMP", 0.75,
             "stream floor, a row a read", None)):
        ours = decoded[f"{kind}/{show}"]
        figure = f"Decoding {picture} ({show})"
        table.ratio(figure, ours, decoded[f"{kind}/{peer}"], peer_label, ms, peer_goal)
        table.ratio(figure, ours, decoded[f"{kind}/floor"], "floor, one read", ms, 3)
        table.ratio(figure, ours, decoded[f"{kind}/stream_floor"], stream_label, ms, stream_goal,
                    guard=STREAM_FLOOR_LIMIT)


def x11_rows(table, started):
    for size, figures in started.items():
        runs, idle = figures["runs"], figures["idle"]
        show = runs["diaporama"]
        at = f" ({size[0]} × {size[1]})"
        time, memory = column(show, "first_picture_ms"), column(show, "peak_rss_kb")
        for peer, label, goal in (("floor", "xcb floor", 1.1), ("static floor", "static xcb floor", None),
                                  ("feh", "feh -F -Z", 0.25), ("imv", "imv", None)):
            table.ratio("First picture on the screen" + at, time, column(runs[peer], "first_picture_ms"),
                        label, ms, goal)
        for peer, label, goal in (("floor", "xcb floor", 1.1), ("static floor", "static xcb floor", None),
                                  ("feh", "feh", 0.25), ("imv", "imv", None)):
            table.ratio("Peak memory (VmHWM)" + at, memory, column(runs[peer], "peak_rss_kb"), label, mib, goal)
        objects = statistics.median(column(show, "objects"))
        table.plain("Shared objects mapped" + at, f"{objects:.0f}",
                    ", ".join(f"{name} {statistics.median(column(runs[name], 'objects')):.0f}"
                              for name in ("floor", "static floor", "feh", "imv")),
                    "≤ 15", "yes" if objects <= 15 else "no")
        if idle:
            table.plain(f"CPU during a {IDLE_SECONDS} s key wait" + at, f"{idle['diaporama']:.2f} ms",
                        f"feh {idle['feh']:.2f} ms, floor {idle['floor']:.2f} ms", "< 10 ms",
                        "yes" if idle["diaporama"] < 10 else "no")
        if "package" in runs:
            installed = runs["package"]
            table.ratio("First picture, Debian package" + at, column(installed, "first_picture_ms"), time,
                        "build tree", ms, 1.05)
            mapped = statistics.median(column(installed, "objects"))
            table.plain("Shared objects mapped, Debian package" + at, f"{mapped:.0f}", f"build tree {objects:.0f}",
                        "= build tree", "yes" if mapped == objects else "no")


def wayland_rows(table, wayland):
    for (size, scale), figures in wayland.items():
        runs = figures["runs"]
        show = runs["diaporama"]
        at = f" on Wayland ({size[0]} × {size[1]}, scale {scale})"
        for key, figure, show_as in (("first_picture_ms", "First picture", ms),
                                     ("cpu_ms", "CPU to the first picture", ms),
                                     ("peak_rss_kb", "Peak memory (VmHWM)", mib)):
            for peer, goal in (("floor", 1.5 if key == "peak_rss_kb" else 1.15), ("static floor", None),
                               ("imv", None), ("swayimg", None)):
                table.ratio(figure + at, column(show, key), column(runs[peer], key), peer, show_as, goal)
        attached = figures["attached_ms"]
        table.ratio("First buffer attached" + at, attached["diaporama"], attached["floor"], "floor", ms,
                    1.0 if size == OUTPUT_SIZES[0] else None)
        idle = figures["idle_cpu_ms"]
        table.plain(f"CPU during a {IDLE_SECONDS} s key wait" + at, f"{idle:.2f} ms", "-", "< 10 ms",
                    "yes" if idle < 10 else "no")


def terminal_rows(table, terminal):
    drawn, threads = terminal
    for (mode, cells), programs in drawn.items():
        show, chafa = programs["diaporama"], programs["chafa"]
        at = f" ({mode}, {cells[0]} × {cells[1]} cells)"
        for key, figure, show_as in (
                ("time_ms", "Terminal: both pictures drawn, start to end", ms),
                ("bytes", "Terminal: bytes written", lambda b: f"{b / 1024:.0f} KiB"),
                ("cpu_ms", "Terminal: CPU (user and system)", ms),
                ("peak_kb", "Terminal: peak memory (maxrss)", mib)):
            table.ratio(figure + at, column(show, key), column(chafa, key), "chafa", show_as, 1.0)
    cores = os.cpu_count() or 1
    for mode, count in threads.items():
        table.plain(f"Terminal: threads at a key wait ({mode})", f"{count}", f"{cores} cores", "≤ 5",
                    "yes" if count <= 5 else "no")


def web_rows(table, web):
    sizes = web["sizes"]
    total = sum(sizes.values())
    table.plain("Web page's own files, gzipped", f"{total / 1000:.1f} KB",
                ", ".join(f"{name} {size / 1000:.1f} KB" for name, size in sizes.items()), "≤ 40 KB",
                "yes" if total <= 40000 else "no")
    show, floor = web["runs"]["diaporama"], web["runs"]["floor"]
    table.ratio("Web page: navigation to the frame presenting the first picture",
                column(show, "first_picture_ms"), column(floor, "first_picture_ms"), "floor page", ms, 1.3)
    table.ratio("Web page: renderer peak memory (VmHWM)", column(show, "peak_rss_kb"),
                column(floor, "peak_rss_kb"), "floor page", mib, 1.2)
    idle = web["idle_cpu_ms"]
    table.plain(f"Web page: renderer CPU during a {IDLE_SECONDS} s key wait", f"{idle['diaporama']:.2f} ms",
                f"floor page {idle['floor']:.2f} ms", "< 10 ms", "yes" if idle["diaporama"] < 10 else "no")
    memory = web["text_screen_kb"]
    table.ratio("Web page: renderer memory at the text screen, first picture of 50 MB", memory["large"],
                memory["samples"], "after the samples", mib, 1.2)


def windows_rows(table, windows):
    figures, size = windows
    table.plain("diaporama.exe, one file", f"{size / 1024:.0f} KiB", "-", "≤ 1536 KiB",
                "yes" if size <= 1536 * 1024 else "no")
    for (width, height), measured in figures.items():
        runs = measured["runs"]
        table.ratio(f"Windows under Wine: first picture ({width} × {height})",
                    column(runs["diaporama"], "first_picture_ms"), column(runs["floor"], "first_picture_ms"),
                    "StretchDIBits floor", ms, 1.2)
        idle = measured["idle_cpu_ms"]
        if idle is not None:
            table.plain(f"Windows under Wine: CPU during a {IDLE_SECONDS} s key wait ({width} × {height})",
                        f"{idle:.2f} ms", "-", "< 10 ms", "yes" if idle < 10 else "no")


def report(decoded, started, wayland, terminal, web, console, windows, runs):
    """The report's text, and what failed."""
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    lines = [
        f"Run of {when} on {machine()}; {versions()}.",
        "",
        f"Decoding: {REPETITIONS} repetitions in random order. Start-up: Xvfb "
        f"{', '.join(f'{w}x{h}' for w, h in DISPLAY_SIZES)}, no window manager, {runs} interleaved runs; "
        f"CPU: the most of {IDLE_RUNS} waits. Wayland: headless sway "
        f"{', '.join(f'{w}x{h}' for w, h in OUTPUT_SIZES)} at scale {' and '.join(map(str, SCALES))}, {runs} "
        f"interleaved runs; imv and swayimg full screen on a PNG of the picture. Terminal: a pseudo-terminal of "
        f"{TERMINAL_CELL[0]}x{TERMINAL_CELL[1]}-pixel cells, TERM "
        f"{', '.join(term for term, _ in TERMINAL_MODES.values())}, {runs} interleaved runs. Web page: headless "
        f"Chromium {VIEWPORT[0]}x{VIEWPORT[1]}, a fresh browser each run, {runs} interleaved runs against a page "
        f"that draws the picture from a PNG; CPU: the most of {IDLE_RUNS} waits; the text screen's memory: "
        f"{MEMORY_RUNS} runs of each. Windows: Wine on Xvfb at the same sizes, no window manager, {runs} runs "
        f"taking turns with the floor. Each ratio is the median of the "
        f"run-by-run ratios (the show's figure over the peer's), with their range; the two columns of figures "
        f"are the medians.",
        "",
    ]
    sections = (("Decoding", decoding_rows, decoded), ("X11", x11_rows, started),
                ("Wayland", wayland_rows, wayland), ("Terminal", terminal_rows, terminal),
                ("Web page", web_rows, web), ("Linux console", console_rows, console),
                ("Windows", windows_rows, windows))
    failed = []
    for title, rows, figures in sections:
        if figures is None:
            continue
        table = Table()
        rows(table, figures)
        lines += [f"### {title}", ""] + table.markdown() + [""]
        failed += table.failed
    if failed:
        lines += ["**FAILED**: " + "; ".join(failed) + "."]
    return "\n".join(lines).rstrip() + "\n", failed


BEGIN, END = "<!-- make bench: begin -->", "<!-- make bench: end -->"


def write_page(page, text):
    """The report in `page`, between its two marks, in place of the last."""
    with open(page, encoding="utf-8") as file:
        content = file.read()
    if BEGIN not in content or END not in content:
        raise SystemExit(f"{page}: no {BEGIN} ... {END} to write the report between")
    before, rest = content.split(BEGIN, 1)
    after = rest.split(END, 1)[1]
    with open(page, "w", encoding="utf-8") as file:
        file.write(f"{before}{BEGIN}\n{text}{END}{after}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("samples")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--package", help="the Debian package (make deb) to time as well")
    parser.add_argument("--web", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-web"),
                        help="the folder that make web builds the page in")
    parser.add_argument("--windows", help="the folder that make bench builds diaporama.exe and its floor in")
    parser.add_argument("--page", help="a page (docs/performance.md) whose tables the report replaces")
    arguments = parser.parse_args()

    progress(f"decoding: 8 benchmarks, {REPETITIONS} repetitions each")
    decoded = decoding(arguments.build, arguments.samples)
    started = start_up(arguments.build, arguments.samples, arguments.runs, arguments.package)
    wayland = wayland_start_up(arguments.build, arguments.samples, arguments.runs, progress)
    terminal = terminal_drawing(arguments.build, arguments.samples, arguments.runs, progress)
    web = web_start_up(arguments.web, arguments.samples, arguments.runs, progress)
    console = console_start_up(arguments.build, arguments.samples, arguments.runs, progress)
    windows = None
    if arguments.windows:
        windows = (windows_start_up(arguments.build, arguments.windows, arguments.samples, arguments.runs, progress,
                                    DISPLAY_SIZES),
                   os.path.getsize(os.path.join(arguments.windows, "diaporama.exe")))
    text, failed = report(decoded, started, wayland, terminal, web, console, windows, arguments.runs)
    with open(os.path.join(arguments.build, "bench-table.md"), "w", encoding="utf-8") as out:
        out.write(text)
    if arguments.page:
        write_page(arguments.page, text)
    print(text)
    if failed:
        for line in failed:
            progress(f"make bench: FAILED: {line}")
        sys.exit(1)


if __name__ == "__main__":
    main()
