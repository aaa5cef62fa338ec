"""The show on the Linux console against fbi, side by side in one virtual
machine (QEMU under TCG, Debian's kernel, bochs-drm at 1280 x 960): how
long after the start the first picture is on the screen, and the peak
resident memory with it up.

The show takes the card through the kernel's mode setting; fbi draws on
/dev/fb0, the kernel's framebuffer emulation over the same card, showing
the same picture as a PNG, in the show's colours: once at 320 x 200 with
its own zoom (-a, as its users run it: 1280 x 800, black above and below),
once at 1280 x 960 as the show scales it (fbi then shows it pixel for
pixel, the show's own screen). Each starts as the foreground job of tty1,
its controlling terminal, from bench/console_first_picture, which reads
back what the card scans out (one row across its middle, from just before
the start until it has not changed for two seconds) and the program's
VmHWM; the machine has a second processor for it, so that its polls take
little from the program's. Each settled screen is checked first (the show
and the pre-scaled fbi exactly, against the picture), in a run that also
fills the caches; then the programs run interleaved, in alternating
order, figures run by run.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

import numpy
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import debian_kernel
from harness import console_vm

SIZE = (1280, 960)
FIGURES = ("first_picture_ms", "peak_rss_kb", "device_rss_kb")
# What each program is started as, in the machine's /pictures.
PROGRAMS = {
    "diaporama": ["/diaporama/diaporama"],
    "fbi -a": ["/bin/fbi", "-a", "--noverbose", "babylon5.png"],
    "fbi (pre-scaled)": ["/bin/fbi", "--noverbose", "babylon5-scaled.png"],
}
# fbi's fonts, which it opens at its start, as on a system that has them.
FONTS = ("/etc/fonts", "/usr/share/fonts/truetype/dejavu")


def _pictures(folder):
    """The PNGs that fbi shows: the first picture as the show's screen has
    it, and the same sharp-scaled to the display."""
    screen = console_vm.picture(console_vm.PCX)
    small = os.path.join(folder, "babylon5.png")
    Image.fromarray(screen).save(small)
    scaled, _ = console_vm.sharp_scaled(screen, *SIZE)
    large = os.path.join(folder, "babylon5-scaled.png")
    Image.fromarray(numpy.rint(scaled).astype(numpy.uint8)).save(large)
    return {"/pictures/babylon5.png": small, "/pictures/babylon5-scaled.png": large}


def _measure(machine, command):
    """One run of console_first_picture on tty1: its figures, by name."""
    machine.check(r"printf '\033[H\033[2J' >/dev/tty1")
    words = " ".join(["/bin/console_first_picture", "/run/result", *command])
    status, output = machine.run(f"openvt -c 1 -s -w /bin/sh -c 'cd /pictures; exec 2>/run/told; "
                                 f"exec env -i TERM=linux PATH=/bin {words}'; cat /run/result")
    if status != 0:
        _, told = machine.run("cat /run/told")
        raise SystemExit(f"{command[0]} on the console: {told.decode(errors='replace')}")
    machine.check("rm /run/result /run/told")
    return {key: float(value) for key, value in (item.split("=") for item in output.decode().split())}


def _check_screen(machine, name, command):
    """Stops the bench, saying why, unless `command` shows the first picture
    once it has settled: the show, and fbi on the picture as the show
    scales it, exactly (every screen pixel's centre, the blends near their
    blend, black around); fbi with its own zoom, some picture."""
    machine.check(r"printf '\033[H\033[2J' >/dev/tty1")
    machine.check(f"openvt -c 1 -s /bin/sh -c 'cd /pictures; exec env -i TERM=linux PATH=/bin {' '.join(command)}'")
    try:
        if name == "fbi -a":
            machine.wait_screen(lambda shot: None if len(numpy.unique(shot.reshape(-1, 3), axis=0)) > 2
                                else "one colour", "a picture")
        else:
            machine.wait_picture(console_vm.PCX)
    except AssertionError as why:
        raise SystemExit(f"{name} on the console: {why}")
    program = os.path.basename(command[0])
    machine.check(f"kill $(pidof {program})")
    machine.wait_until(lambda: machine.run(f"pidof {program}")[0] != 0, f"{program} ended")


def console_start_up(build, samples, runs, progress):
    """{program: [figures, run by run]}."""
    kernel = os.path.abspath(os.path.join(build, "console-kernel"))
    if not debian_kernel.release_in(kernel):
        progress("console: Debian's kernel, downloaded into the build folder")
        debian_kernel.fetch(kernel)
    console_vm.use(os.path.abspath(os.path.join(build, "diaporama")), os.path.abspath(samples), kernel)
    fbi = shutil.which("fbi")
    if fbi is None:
        raise SystemExit("fbi is missing (Debian package fbi)")
    with tempfile.TemporaryDirectory(prefix="diaporama-bench-console-") as folder:
        extras = {"/bin/console_first_picture": os.path.join(build, "bench", "console_first_picture"),
                  "/bin/fbi": fbi, **{font: font for font in FONTS}, **_pictures(folder)}
        progress(f"console: a virtual machine at {SIZE[0]}x{SIZE[1]}, booting")
        machine = console_vm.Machine("bochs", SIZE, extras=extras, cpus=2)
        try:
            machine.check("mkdir -p /var/cache/fontconfig")
            # The caches filled, and each settled screen checked.
            for name, command in PROGRAMS.items():
                _measure(machine, command)
                _check_screen(machine, name, command)
            results = {name: [] for name in PROGRAMS}
            for turn in range(runs):
                progress(f"console: run {turn + 1} of {runs}")
                order = list(PROGRAMS) if turn % 2 == 0 else list(reversed(PROGRAMS))
                for name in order:
                    results[name].append(_measure(machine, PROGRAMS[name]))
        finally:
            machine.close()
    return results


def console_rows(table, results):
    """The report's rows, into `table` (report.Table)."""
    def column(name, key):
        return [run[key] for run in results[name]]

    def ms(value):
        return f"{value:.1f} ms"

    def mib(kb):
        return f"{kb / 1024:.1f} MiB"

    at = f" on the Linux console (VM, bochs-drm {SIZE[0]} × {SIZE[1]})"
    for key, figure, show_as in (("first_picture_ms", "First picture", ms),
                                 ("peak_rss_kb", "Peak memory (VmHWM)", mib)):
        for peer in PROGRAMS:
            if peer != "diaporama":
                table.ratio(figure + at, column("diaporama", key), column(peer, key), peer, show_as, 1.0)
    # What fbi's peak holds of the framebuffer it draws into.
    table.plain("/dev/fb0 in fbi's peak memory" + at, "-",
                ", ".join(f"{peer} {mib(statistics.median(column(peer, 'device_rss_kb')))}"
                          for peer in PROGRAMS if peer != "diaporama"), "-", "-")


def main():
    import report  # the report's table, for this bench alone
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("samples")
    parser.add_argument("--runs", type=int, default=15)
    arguments = parser.parse_args()
    results = console_start_up(arguments.build, arguments.samples, arguments.runs,
                               lambda text: print(text, file=sys.stderr, flush=True))
    table = report.Table()
    console_rows(table, results)
    print("\n".join(table.markdown()))


if __name__ == "__main__":
    main()
