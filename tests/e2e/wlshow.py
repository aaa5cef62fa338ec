"""The show in a Wayland compositor of its own: sway's headless backend, the
output read back with grim, keys typed through the virtual-keyboard
protocol with wtype, the window closed with swaymsg. What the screen should
show comes from xshow, as for the X11 window.

sway refuses to run as root, and the tests run as root under make test: the
compositor, the show and the tools run as a user id without an account
(tools/headless_sway.py). The show runs from a copy of the build's
executable and its rooms' modules, which that id can read wherever the
build folder is.
"""
import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import xshow
from headless_sway import HeadlessSway
from xshow import BMP, PCX

PROGRAM_NAME = os.path.basename(xshow.PROGRAM)


class Compositor:
    """A headless sway whose output is `size` in its own pixels, at
    `scale`, with the show's programs copied where its user can run them,
    and a keyboard in its seat unless `keyboard` is false."""

    def __init__(self, size=(1920, 1080), scale=1, config="", keyboard=True):
        self.size = size
        self.sway = HeadlessSway(*size, scale=scale, patience=xshow.PATIENCE,
                                 preexec_fn=xshow._end_with_parent, config=config)
        self.expectations = xshow.Expectations()
        self.never_shown = set()
        self.keyboard = None
        try:
            # The executable and the modules it loads from its own folder.
            folder = os.path.dirname(xshow.PROGRAM)
            self.programs = self.sway.install(
                [xshow.PROGRAM, *glob.glob(os.path.join(folder, "*.so"))], "programs")
            self.environment = dict(self.sway.environment)
            for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
                if name in os.environ:
                    self.environment[name] = self._readable_options(os.environ[name])
            # A seat with no keyboard gains one with each wtype, which presses
            # its keys at once: before a window can take the new keyboard, so
            # the window hears only the releases. A keyboard that stays, as a
            # user's does, keeps the seat's keyboard for the windows; each
            # wtype then only gives it another keymap.
            if keyboard:
                self.keyboard = self.sway.start(["wtype", "-s", "86400000"],
                                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
                self._wait_for_keyboard()
        except BaseException:
            self.sway.close()
            raise

    def _readable_options(self, options):
        """Sanitizer options whose suppression file is copied where the
        compositor's user can read it."""
        parts = []
        for part in options.split(":"):
            name, _, value = part.partition("=")
            if name == "suppressions" and value:
                copy = os.path.join(self.sway.install([value], "sanitizer-options"),
                                    os.path.basename(value))
                part = f"{name}={copy}"
            parts.append(part)
        return ":".join(parts)

    @property
    def program(self):
        return os.path.join(self.programs, PROGRAM_NAME)

    def _wait_for_keyboard(self):
        deadline = time.monotonic() + xshow.PATIENCE
        while not any(device["type"] == "keyboard"
                      for device in json.loads(self.sway.swaymsg("-t", "get_inputs"))):
            if time.monotonic() > deadline:
                raise RuntimeError("the compositor's seat has no keyboard")
            time.sleep(0.02)

    def close(self):
        if self.keyboard is not None:
            self.keyboard.kill()
            self.keyboard.wait()
        self.sway.close()

    def screenshot(self):
        return self.sway.screenshot()

    def expect(self, picture, area=None, size=None):
        """The output (or a window of `size`) showing `picture` in `area`,
        by default the largest 4:3 area of the output, black around it."""
        size = self.size if size is None else size
        if area is None:
            area = xshow.screen_area(*size)
        return self.expectations(picture, area, size)

    # ------------------------------------------------------------ input

    def type(self, text):
        """Each character typed, as wtype's own keyboard types it."""
        self.sway.run(["wtype", text])

    def key(self, name, modifier=None):
        """The key with this keysym name pressed and released, inside
        `modifier` (shift, ctrl, alt...) held down if given."""
        arguments = ["-k", name]
        if modifier is not None:
            arguments = ["-M", modifier, *arguments, "-m", modifier]
        self.sway.run(["wtype", *arguments])

    def hold(self, name, seconds):
        """A wtype that holds the key down for `seconds`, started: the
        process, whose end is the key's release."""
        return self.sway.start(["wtype", "-P", name, "-s", str(int(seconds * 1000)), "-p", name],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

    # ----------------------------------------------------------- windows

    def windows(self):
        """The show's windows in sway's tree, as sway describes them."""
        found = []

        def walk(node):
            if node.get("app_id") == "diaporama":
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(self.sway.swaymsg("-t", "get_tree")))
        return found

    def close_window(self):
        """What the user's close binding does: the compositor asks the
        window to close."""
        self.sway.swaymsg('[app_id="diaporama"]', "kill")


def picture_folder(compositor, names=None):
    """A new folder of copies of the sample pictures, the compositor's
    user's: `names` maps each sample to its name there (None: left out)."""
    if names is None:
        names = {PCX: PCX, BMP: BMP}
    folder = tempfile.mkdtemp(prefix="pictures-", dir=compositor.sway.home)
    for sample_name, name in names.items():
        if name is not None:
            shutil.copyfile(os.path.join(xshow.SAMPLES, sample_name), os.path.join(folder, name))
    for path in [folder, *glob.glob(os.path.join(folder, "*"))]:
        compositor.sway.give(path)
    return folder


class WaylandShow(xshow.Show):
    """The program in `folder` as the compositor's user, with the
    compositor's environment (and `extra` on top), its output captured."""

    def __init__(self, compositor, folder, extra=None):
        self.server = compositor
        self.terminal = self.console = None
        self.settings_before = self.settings_after = None
        environment = dict(compositor.environment, **(extra or {}))
        self.process = compositor.sway.start(
            [compositor.program], environment=environment, cwd=folder,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.stdout = self.stderr = None


class CompositorTestCase(unittest.TestCase):
    """Tests sharing one compositor, whose output is `output_size` at
    `output_scale`."""

    output_size = (1920, 1080)
    output_scale = 1
    keyboard = True

    @classmethod
    def setUpClass(cls):
        xshow.check_environment()
        cls.pcx = xshow.sample(PCX)
        cls.bmp = xshow.sample(BMP)
        cls.compositor = Compositor(cls.output_size, cls.output_scale, keyboard=cls.keyboard)
        cls.addClassCleanup(cls.compositor.close)

    def setUp(self):
        # Each show starts with no earlier show's window, nor its last frame:
        # the compositor draws the output again a frame after a window goes,
        # and under load that frame could pass for the next show's picture
        # while the keys typed to the next show still reach no window.
        deadline = time.monotonic() + xshow.PATIENCE
        while self.compositor.windows():
            self.assertLess(time.monotonic(), deadline, "an earlier show's window stays")
            time.sleep(0.02)
        xshow.wait_until_clear(self.compositor, [self.compositor.expect(picture)
                                                 for picture in (self.pcx, self.bmp)])

    def folder(self, names=None):
        folder = picture_folder(self.compositor, names)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def show(self, folder=None, extra=None):
        show = WaylandShow(self.compositor, self.folder() if folder is None else folder, extra)
        self.addCleanup(show.__exit__, None, None, None)
        return show

    def assertSignature(self, show, timeout=xshow.ENDING):
        status, stdout, stderr = show.finish(timeout)
        self.assertEqual((stdout, status), (xshow.SIGNATURE, 0), f"standard error: {stderr!r}")

    def assertQuietEnd(self, show, timeout=xshow.ENDING):
        """Ended by the user: text mode, nothing printed, status 0."""
        status, stdout, stderr = show.finish(timeout)
        self.assertEqual((status, stdout, stderr), (0, b"", b""))
