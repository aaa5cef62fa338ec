"""The show in a terminal against the chafa command drawing the same two
pictures at the same size, in each way of drawing (half blocks in 24-bit
colour, kitty images, sixels), on a pseudo-terminal of its own that tells
its cells' size (10 x 20 pixels): how long from the start to the end, how
many bytes were written to the terminal, the CPU used (user and system)
and the peak resident memory (the kernel's maxrss of the finished
process), each as bench/spawn_measure gives them: a small spawner, so
that maxrss counts no copy of this Python. The show gets its two keys typed ahead, so that it draws both
pictures and ends; chafa is given both pictures (as PNG, in the screen's
colours) and the show's own area: --size of its cells and --stretch,
since the show fills a 4:3 area with a 16:10 screen. The programs run
interleaved, in alternating order; the figures are medians. Last, the
threads the show has at a key wait.
"""
import os
import pty
import subprocess
import termios
import fcntl
import struct
import tempfile
import threading
import time

from PIL import Image

SIZES = ((160, 50), (300, 90))
CELL = (10, 20)
# (TERM and what chafa is told to draw the same way)
MODES = {
    "half blocks": ("xterm-256color", ["-f", "symbols", "--symbols", "vhalf", "-c", "full",
                                       "--dither", "none"]),
    "kitty": ("xterm-kitty", ["-f", "kitty"]),
    "sixels": ("mlterm", ["-f", "sixels"]),
}
_FOREIGN = ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID",
            "KITTY_PID", "TMUX", "STY", "VTE_VERSION", "MLTERM", "XTERM_VERSION", "DIAPORAMA_SCREEN")


def area(mode, columns, rows):
    """The show's area in cells (width, height): the largest 4:3 one;
    pictures of pixels keep off the last row."""
    if mode == "half blocks":
        cell_width, cell_height = 1, 2
    else:
        cell_width, cell_height = CELL
        rows -= 1
    width, height = columns * cell_width, rows * cell_height
    if width * 3 >= height * 4:
        width = height * 4 // 3
    else:
        height = width * 3 // 4
    return width // cell_width, height // cell_height


class _Run:
    """A program on a pseudo-terminal of `columns` x `rows` cells; what it
    writes is counted, `keys` typed ahead."""

    def __init__(self, spawner, command, folder, term, columns, rows, keys=b""):
        self.master, slave = pty.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, columns * CELL[0], rows * CELL[1]))
        environment = {name: value for name, value in os.environ.items() if name not in _FOREIGN}
        environment.update(TERM=term, LC_ALL="C.UTF-8")
        if term == "xterm-256color":
            environment["COLORTERM"] = "truecolor"
        if keys:
            os.write(self.master, keys)
        self.bytes = 0
        self.started = time.monotonic()
        self.process = subprocess.Popen([spawner, *command], cwd=folder, env=environment, stdin=slave,
                                        stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 1 << 16)
            except OSError:
                return
            if not chunk:
                return
            self.bytes += len(chunk)

    def finish(self):
        """{"time_ms", "bytes", "cpu_ms", "peak_kb"} once it ended."""
        report = self.process.communicate()[1].decode()
        self.reader.join(timeout=5)
        os.close(self.master)
        figures = dict(item.split("=") for item in report.split())
        if self.process.returncode != 0 or figures.get("status") != "0":
            raise SystemExit(f"{self.process.args[1]} ended with {report.strip() or self.process.returncode}")
        return {"time_ms": float(figures["time_ms"]), "bytes": self.bytes,
                "cpu_ms": float(figures["cpu_ms"]), "peak_kb": int(figures["peak_kb"])}


def _threads_at_a_wait(spawner, show, folder, term, columns, rows):
    run = _Run(spawner, [show], folder, term, columns, rows)
    # Drawn once nothing more has come for a while.
    last, since = -1, time.monotonic()
    while time.monotonic() - since < 0.5:
        if run.bytes != last:
            last, since = run.bytes, time.monotonic()
        time.sleep(0.05)
    shown = subprocess.run(["pgrep", "-P", str(run.process.pid)], capture_output=True, text=True,
                           check=True).stdout.split()[0]
    with open(f"/proc/{shown}/status") as status:
        threads = next(int(line.split()[1]) for line in status if line.startswith("Threads:"))
    os.write(run.master, b"  ")
    run.finish()
    return threads


def terminal_drawing(build, samples, runs, progress):
    """{(mode, size): {"diaporama": runs, "chafa": runs}}, each run's
    figures in turn, and {mode: the show's threads at a wait}."""
    show = os.path.abspath(os.path.join(build, "diaporama"))
    spawner = os.path.abspath(os.path.join(build, "bench", "spawn_measure"))
    folder = tempfile.mkdtemp(prefix="diaporama-bench-terminal-")
    pictures = []
    for name in ("babylon5.pcx", "nuages.bmp"):
        os.symlink(os.path.join(os.path.abspath(samples), name), os.path.join(folder, name))
        png = os.path.join(folder, name.rsplit(".", 1)[0] + ".png")
        with Image.open(os.path.join(samples, name)) as image:
            image.convert("RGB").save(png)
        pictures.append(png)
    figures = {(mode, size): {"diaporama": [], "chafa": []} for mode in MODES for size in SIZES}
    progress(f"terminal: the show and chafa, {len(MODES)} ways of drawing at {len(SIZES)} sizes, "
             f"{runs} interleaved runs")
    for number in range(runs):
        for mode, (term, options) in MODES.items():
            for size in SIZES:
                wide, high = area(mode, *size)
                chafa = ["chafa", *options, "--size", f"{wide}x{high}", "--stretch",
                         "--polite", "off", *pictures]
                order = [("diaporama", [show], b"  "), ("chafa", chafa, b"")]
                if number % 2:
                    order.reverse()
                for name, command, keys in order:
                    figures[(mode, size)][name].append(
                        _Run(spawner, command, folder, term, *size, keys=keys).finish())

    threads = {mode: _threads_at_a_wait(spawner, show, folder, term, *SIZES[-1])
               for mode, (term, _) in MODES.items()}
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    os.rmdir(folder)
    return figures, threads

