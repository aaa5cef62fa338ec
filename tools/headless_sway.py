"""A Wayland compositor of its own: sway with its headless backend and
software rendering, for the end-to-end tests and the benchmarks, which must
not depend on a display of the machine's.

sway refuses to run as root. Started by root (as the tests are, under make
test), it runs as a user id that has no account, with a runtime folder of
its own (mode 0700, owned by that id) that is also its home; the programs
that talk to it (the show, grim, wtype, swaymsg) run as that id too.
"""
import glob
import io
import os
import subprocess
import time

from PIL import Image

import processes
from user_session import UserSession

# sway, grim and wtype's Debian packages.
PACKAGES = ("sway", "grim", "wtype")


class HeadlessSway(UserSession):
    """sway on one headless output of `width` by `height`, at `scale`, or
    `outputs` of them (HEADLESS-1, HEADLESS-2...; `config` sets the others
    up). `preexec_fn` runs in each child it starts, once it has its user
    id."""

    def __init__(self, width=1920, height=1080, scale=1, patience=10.0, preexec_fn=None,
                 config="", outputs=1):
        super().__init__("diaporama-sway-", preexec_fn)
        self.size = (width, height)
        self.scale = scale
        self.process = None
        try:
            self._start(width, height, scale, patience, config, outputs)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, scale, patience, config, outputs):
        config_path = os.path.join(self.home, "config")
        with open(config_path, "w", encoding="utf-8") as file:
            file.write("xwayland disable\n"
                       f"output HEADLESS-1 resolution {width}x{height} scale {scale}\n"
                       + config)
        self.give(config_path)
        sway_environment = dict(self.environment, WLR_BACKENDS="headless",
                                WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                                WLR_HEADLESS_OUTPUTS=str(outputs))
        self.log = open(os.path.join(self.home, "sway.log"), "wb")
        self.process = self.start(["sway", "-c", config_path], environment=sway_environment,
                                  stdin=subprocess.DEVNULL, stdout=self.log,
                                  stderr=subprocess.STDOUT)
        deadline = time.monotonic() + patience
        while True:
            sockets = glob.glob(os.path.join(self.home, "wayland-*[0-9]"))
            ipc = glob.glob(os.path.join(self.home, "sway-ipc.*.sock"))
            if sockets and ipc:
                self.environment["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
                self.environment["SWAYSOCK"] = ipc[0]
                if self.run(["swaymsg", "-t", "get_outputs"], check=False).returncode == 0:
                    return
            if self.process.poll() is not None:
                raise RuntimeError("sway ended at its start:\n" + self.log_text())
            if time.monotonic() > deadline:
                raise RuntimeError("sway did not start:\n" + self.log_text())
            time.sleep(0.02)

    def log_text(self):
        with open(os.path.join(self.home, "sway.log"), "rb") as file:
            return file.read().decode(errors="replace")[-2000:]

    def screenshot(self, output=None):
        """The output as it shows now (all of them, or the one named), in
        its own pixels (grim would take an output scale below 1 for 1)."""
        grim = self.run(["grim", "-s", str(self.scale), *(("-o", output) if output else ()), "-t", "ppm", "-"])
        return Image.open(io.BytesIO(grim.stdout)).convert("RGB")

    def swaymsg(self, *arguments):
        return self.run(["swaymsg", *arguments]).stdout

    def close(self):
        if self.process is not None:
            processes.end(self.process)
            self.log.close()
        super().close()
