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
little from the program's. The programs run interleaved, in alternating
order, after one run each to fill the caches; the figures are medians,
each ratio the show's median over the peer's, with the range of the
ratios of the runs.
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
    "fbi, pre-scaled": ["/bin/fbi", "--noverbose", "babylon5-scaled.png"],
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


def console_start_up(build, samples, runs, progress):
    """{program: {figure: median}}, and {peer: {figure: the ratios of the
    runs}}."""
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
            for command in PROGRAMS.values():  # the caches filled
                _measure(machine, command)
            results = {name: [] for name in PROGRAMS}
            for turn in range(runs):
                progress(f"console: run {turn + 1} of {runs}")
                order = list(PROGRAMS) if turn % 2 == 0 else list(reversed(PROGRAMS))
                for name in order:
                    results[name].append(_measure(machine, PROGRAMS[name]))
        finally:
            machine.close()
    medians = {name: {key: statistics.median(run[key] for run in runs_of) for key in FIGURES}
               for name, runs_of in results.items()}
    ratios = {peer: {key: [ours[key] / theirs[key] for ours, theirs in zip(results["diaporama"], results[peer])]
                     for key in FIGURES[:2]}
              for peer in PROGRAMS if peer != "diaporama"}
    return medians, ratios


def rows(figures):
    """The report's rows: (figure, the show, the peer, ratio, goal, met)."""
    medians, ratios = figures
    show = medians["diaporama"]
    at = f" on the Linux console (VM, bochs-drm {SIZE[0]} × {SIZE[1]})"
    found = []
    for peer, theirs in medians.items():
        if peer == "diaporama":
            continue
        for label, key, shown in (("First picture", "first_picture_ms", lambda v: f"{v:.1f} ms"),
                                  ("Peak memory (VmHWM)", "peak_rss_kb", lambda v: f"{v / 1024:.1f} MiB")):
            ratio = show[key] / theirs[key]
            low, high = min(ratios[peer][key]), max(ratios[peer][key])
            peer_text = f"{peer} {shown(theirs[key])}"
            if key == "peak_rss_kb":
                peer_text += f" ({theirs['device_rss_kb'] / 1024:.1f} of it /dev/fb0)"
            found.append((label + at, shown(show[key]), peer_text, f"{ratio:.2f} ({low:.2f}–{high:.2f})",
                          "≤ 1.0", "yes" if ratio <= 1.0 else "no"))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("samples")
    parser.add_argument("--runs", type=int, default=15)
    arguments = parser.parse_args()
    figures = console_start_up(arguments.build, arguments.samples, arguments.runs,
                               lambda text: print(text, file=sys.stderr, flush=True))
    for cells in rows(figures):
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
