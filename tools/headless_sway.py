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
import pwd
import shutil
import subprocess
import tempfile
import time

from PIL import Image

import processes

# sway, grim and wtype's Debian packages.
PACKAGES = ("sway", "grim", "wtype")


def free_uid(first=61000, last=61999):
    """A user id that no account has: nothing of the machine's can be
    reached through it."""
    for uid in range(first, last):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
    raise RuntimeError("no free user id")


class HeadlessSway:
    """sway on one headless output of `width` by `height`, at `scale`.
    `preexec_fn` runs in each child it starts, once it has its user id."""

    def __init__(self, width=1920, height=1080, scale=1, patience=10.0, preexec_fn=None,
                 config=""):
        self.size = (width, height)
        self.scale = scale
        self.preexec_fn = preexec_fn
        self.uid = free_uid() if os.getuid() == 0 else os.getuid()
        self.gid = self.uid if os.getuid() == 0 else os.getgid()
        self.home = tempfile.mkdtemp(prefix="diaporama-sway-")
        self.process = None
        try:
            self._start(width, height, scale, patience, config)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, scale, patience, config):
        os.chmod(self.home, 0o700)
        self.give(self.home)
        config_path = os.path.join(self.home, "config")
        with open(config_path, "w", encoding="utf-8") as file:
            file.write("xwayland disable\n"
                       f"output HEADLESS-1 resolution {width}x{height} scale {scale}\n"
                       + config)
        self.give(config_path)
        self.environment = {"PATH": "/usr/bin:/bin", "HOME": self.home,
                            "XDG_RUNTIME_DIR": self.home, "LANG": "C.UTF-8"}
        sway_environment = dict(self.environment, WLR_BACKENDS="headless",
                                WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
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

    def give(self, path):
        """The file or folder at `path` becomes the compositor's user's."""
        os.chown(path, self.uid, self.gid)

    def install(self, paths, name):
        """Copies of the files at `paths` in a new folder `name` of the
        compositor's user, which that user can read and run wherever the
        originals are: its path."""
        folder = os.path.join(self.home, name)
        os.mkdir(folder)
        self.give(folder)
        for path in paths:
            copy = shutil.copy2(path, folder)
            self.give(copy)
        return folder

    def _child_start(self):
        if self.preexec_fn is not None:
            self.preexec_fn()

    def start(self, argv, environment=None, **popen_arguments):
        """A program as the compositor's user, with its environment."""
        identity = {}
        if os.getuid() == 0:
            identity = {"user": self.uid, "group": self.gid, "extra_groups": []}
        return subprocess.Popen(argv, env=self.environment if environment is None else environment,
                                preexec_fn=self._child_start, **identity, **popen_arguments)

    def run(self, argv, check=True, timeout=10, environment=None):
        """A program as the compositor's user, run to its end: its output."""
        process = self.start(argv, environment=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise
        result = subprocess.CompletedProcess(argv, process.returncode, stdout, stderr)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv} failed ({result.returncode}): {stderr!r}")
        return result

    def screenshot(self):
        """The output as it shows now, in its own pixels."""
        return Image.open(io.BytesIO(self.run(["grim", "-t", "ppm", "-"]).stdout)).convert("RGB")

    def swaymsg(self, *arguments):
        return self.run(["swaymsg", *arguments]).stdout

    def close(self):
        if self.process is not None:
            processes.end(self.process)
            self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
