"""The show on Wayland: a compositor of its own, sway's headless backend,
the output read back with grim, keys typed through the virtual-keyboard
protocol with wtype, the window closed with swaymsg; or the compositors of
desktops and kiosks, nested in an X server. What the output should show
comes from the oracle, as for the X11 window.

sway refuses to run as root, and the tests run as root under make test: the
compositor, the show and the tools run as a user id without an account
(tools/headless_sway.py). The show runs from a copy of the build's
executable and its rooms' modules, which that id can read wherever the
build folder is.
"""
import glob
import io
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

from PIL import Image
from Xlib import X

import processes
from harness import oracle, show_process, timing, x11
from harness.oracle import BMP, PCX, SIGNATURE
from harness.timing import ENDING, PATIENCE
from headless_sway import HeadlessSway
from user_session import UserSession


class WaylandScreen:
    """What the tests need of any compositor: the show's programs copied
    where the compositor's user (`session`, a tools/user_session.py
    UserSession) can run them, an output of `size` in its own pixels to
    read back, and what it should show."""

    def __init__(self, session, size):
        self.session = session
        self.size = size
        self.expectations = oracle.Expectations()
        self.never_shown = set()
        # The executable and the modules it loads from its own folder.
        program = show_process.PROGRAM
        folder = os.path.dirname(program)
        self.programs = session.install([program, *glob.glob(os.path.join(folder, "*.so"))], "programs")
        self.environment = dict(session.environment)
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = self._readable_options(os.environ[name])

    def _readable_options(self, options):
        """Sanitizer options whose suppression file is copied where the
        compositor's user can read it."""
        parts = []
        for part in options.split(":"):
            name, _, value = part.partition("=")
            if name == "suppressions" and value:
                copy = os.path.join(self.session.install([value], "sanitizer-options"),
                                    os.path.basename(value))
                part = f"{name}={copy}"
            parts.append(part)
        return ":".join(parts)

    @property
    def program(self):
        return os.path.join(self.programs, os.path.basename(show_process.PROGRAM))

    def expect(self, picture, area=None, size=None):
        """The output (or a window of `size`) showing `picture` in `area`,
        by default the largest 4:3 area of the output, black around it."""
        size = self.size if size is None else size
        if area is None:
            area = oracle.screen_area(*size)
        return self.expectations(picture, area, size)


class Compositor(WaylandScreen):
    """A headless sway whose output is `size` in its own pixels, at
    `scale`, with the show's programs copied where its user can run them,
    and a keyboard in its seat unless `keyboard` is false. With more
    `outputs` (set up by `config`), the one named `read_back` alone
    (HEADLESS-1 unless told) is read back, and it is `size`."""

    def __init__(self, size=(1920, 1080), scale=1, config="", keyboard=True, outputs=1, read_back=None):
        self.sway = HeadlessSway(*size, scale=scale, patience=PATIENCE,
                                 preexec_fn=show_process.end_with_parent, config=config, outputs=outputs)
        self.read_back = read_back or ("HEADLESS-1" if outputs > 1 else None)
        self.keyboard = None
        try:
            super().__init__(self.sway, size)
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

    def _wait_for_keyboard(self):
        deadline = time.monotonic() + PATIENCE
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
        return self.sway.screenshot(self.read_back)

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


# The compositors that run nested in an X server, as their users' desktops
# run them: what each needs on its command line and in its environment for
# an output of `size` (in the output's pixels) at `scale`, and whether it
# refuses to run as root (those that do not need a session bus, which a
# user id without an account cannot start). cage starts its own client: a
# sleep, which keeps it running while the shows come and go.
NESTED_SOCKET = "wayland-1"


def _mutter(session, display, size, scale):
    return (["dbus-run-session", "--", "mutter", "--wayland", "--nested", "--no-x11",
             f"--wayland-display={NESTED_SOCKET}"],
            {"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{size[0]}x{size[1]}",
             "MUTTER_DEBUG_DUMMY_MONITOR_SCALES": str(scale)})


def _kwin(session, display, size, scale):
    # Debian's binary carries a file capability that a container may refuse
    # to exec; a plain copy (still named kwin_wayland, which its platform
    # plugin looks for) runs. Its window is the size given times the scale.
    copy = os.path.join(session.install(["/usr/bin/kwin_wayland"], "kwin"), "kwin_wayland")
    return (["dbus-run-session", "--", copy, "--x11-display", display, "--socket", NESTED_SOCKET,
             "--width", str(size[0] // scale), "--height", str(size[1] // scale),
             "--scale", str(scale), "--no-lockscreen", "--no-kactivities"],
            {"KDE_DEBUG": "1", "QT_QPA_PLATFORM": "wayland-org.kde.kwin.qpa"})


def _weston(shell):
    def command(session, display, size, scale):
        return (["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={NESTED_SOCKET}",
                 f"--width={size[0] // scale}", f"--height={size[1] // scale}", f"--scale={scale}",
                 f"--shell={shell}", "--no-config"], {})
    return command


def _cage(session, display, size, scale):
    return (["cage", "--", "sleep", "86400"], {"WLR_BACKENDS": "x11", "WLR_RENDERER": "pixman"})


NESTED = {
    "mutter": (_mutter, False),
    "kwin": (_kwin, False),
    "weston": (_weston("desktop-shell.so"), False),
    "weston-kiosk": (_weston("kiosk-shell.so"), False),
    # wlroots' x11 output is 1024 x 768.
    "cage": (_cage, True),
}


def answers(path, timeout=0.5):
    """The compositor at socket `path` answers a round trip
    (wl_display.sync): it is ready for clients."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(timeout)
            connection.connect(path)
            # Object 1 (the display), request 0 (sync), 12 bytes, new id 2.
            connection.sendall(struct.pack("<IHHI", 1, 0, 12, 2))
            return len(connection.recv(64)) > 0
    except OSError:
        return False


class NestedCompositor(WaylandScreen):
    """A compositor of NESTED, run as a user of its own where it refuses
    root, in an Xvfb of `size`: its output read back from the X root, keys
    typed into it with xdotool."""

    def __init__(self, kind, size=(1920, 1080), scale=1):
        command, refuses_root = NESTED[kind]
        super().__init__(UserSession(f"diaporama-{kind}-", show_process.end_with_parent, refuses_root), size)
        self.kind = kind
        self.xserver = self.process = None
        self.pointer_entered = False
        try:
            self.xserver = x11.XServer(*size)
            self.environment["DISPLAY"] = self.xserver.name
            argv, extra = command(self.session, self.xserver.name, size, scale)
            self.log = open(os.path.join(self.session.home, "compositor.log"), "wb")
            self.process = self.session.start(
                argv, environment=dict(self.environment, **extra), start_new_session=True,
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
            self._wait_until_ready()
            self.environment.pop("DISPLAY", None)  # the show is a Wayland client only
        except BaseException:
            self.close()
            raise

    def _wait_until_ready(self):
        deadline = time.monotonic() + 3 * PATIENCE
        while True:
            sockets = sorted(glob.glob(os.path.join(self.session.home, "wayland-*[0-9]")))
            if sockets and answers(sockets[0]):
                self.environment["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
                return
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"{self.kind} did not start:\n" + self.log_text())
            time.sleep(0.05)

    def log_text(self):
        with open(os.path.join(self.session.home, "compositor.log"), "rb") as file:
            return file.read().decode(errors="replace")[-3000:]

    def screenshot(self):
        return self.xserver.screenshot()

    def key(self, name):
        """The key (an X keysym name, with modifiers as xdotool takes them:
        "alt+Return") pressed and released."""
        subprocess.run(["xdotool", "key", name], check=True, timeout=10,
                       env=dict(os.environ, DISPLAY=self.xserver.name))

    def pointer(self, *steps):
        """xdotool's pointer commands (mousemove, mousedown, sleep...) in
        the compositor's X server, one after another."""
        if not self.pointer_entered:
            self._enter_pointer()
        subprocess.run(["xdotool", *steps], check=True, timeout=30, env=dict(os.environ, DISPLAY=self.xserver.name))

    def _enter_pointer(self):
        """The pointer made to enter the compositor's window, as it does
        when a user's pointer comes to it: weston's x11 backend follows the
        pointer by how far it moves from where it entered, and one that was
        there from the start never entered. A window of no size of the
        test's own, mapped under the pointer and taken away again, has it
        leave and enter."""
        root = self.xserver.root
        where = root.query_pointer()
        window = root.create_window(where.root_x, where.root_y, 1, 1, 0, X.CopyFromParent, X.InputOnly,
                                    X.CopyFromParent, override_redirect=True)
        window.map()
        self.xserver.display.sync()
        window.destroy()
        self.xserver.display.sync()
        self.pointer_entered = True

    def drag(self, start, by):
        """The pointer brought to `start`, the first button pressed there,
        the pointer moved `by` (x, y) in steps, and the button released:
        each after a moment, for the compositor to have followed the
        pointer before the press, and the window to have begun a move or
        a resize with the press before the steps."""
        x, y = start
        dx, dy = by
        pause = str(timing.scaled(0.2))
        steps = ["mousemove", str(x - 1), str(y), "sleep", pause, "mousemove", str(x), str(y), "sleep", pause,
                 "mousedown", "1", "sleep", pause]
        for step in range(1, 6):
            steps += ["mousemove", str(x + dx * step // 5), str(y + dy * step // 5), "sleep", "0.05"]
        # Once more at the end, for a move that began late.
        steps += ["sleep", pause, "mousemove", str(x + dx - 1), str(y + dy), "mousemove", str(x + dx), str(y + dy)]
        self.pointer(*steps, "sleep", pause, "mouseup", "1")

    def click(self, x, y):
        """The first button clicked at (x, y), once the compositor has
        followed the pointer there."""
        pause = str(timing.scaled(0.2))
        self.pointer("mousemove", str(x - 1), str(y), "sleep", pause, "mousemove", str(x), str(y), "sleep", pause,
                     "click", "1")

    def kill(self):
        """The compositor killed, its whole session with it."""
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()

    def close(self):
        if self.process is not None:
            processes.end_group(self.process)
            self.log.close()
        if self.xserver is not None:
            self.xserver.close()
        self.session.close()


class HeadlessMutter(WaylandScreen):
    """GNOME's mutter headless, with one virtual monitor of `size` at
    `scale` (the nearest of mutter's own steps, `scale` after), read back
    through its screen cast (tools/mutter_screencast.py): a monitor's own
    pixels at a fractional scale, which mutter nested in an X server shows
    at its logical size. It has no seat: nothing is typed there."""

    def __init__(self, size=(1920, 1080), scale=1):
        super().__init__(UserSession("diaporama-mutter-", show_process.end_with_parent, False), size)
        self.process = None
        try:
            # The keyfile settings: mutter's fractional scales are an
            # experimental feature of its own.
            settings = os.path.join(self.session.home, "config", "glib-2.0", "settings")
            os.makedirs(settings)
            with open(os.path.join(settings, "keyfile"), "w", encoding="utf-8") as file:
                file.write("[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
            for path in glob.glob(os.path.join(self.session.home, "config", "**"), recursive=True):
                self.session.give(path)
            self.environment.update(XDG_CONFIG_HOME=os.path.join(self.session.home, "config"),
                                    GSETTINGS_BACKEND="keyfile")
            info = os.path.join(self.session.home, "cast")
            caster = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "mutter_screencast.py")
            self.process = self.session.start(
                ["dbus-run-session", "--", "/usr/bin/python3", caster, f"{size[0]}x{size[1]}", str(scale),
                 NESTED_SOCKET, info],
                environment=self.environment, start_new_session=True, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 3 * PATIENCE
            while not os.path.exists(info):
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("mutter's screen cast did not start:\n" + self.log_text())
                time.sleep(0.05)
            with open(info, encoding="utf-8") as file:
                node, self.scale = file.read().split()
            self.node = int(node)
            self.scale = float(self.scale)
            self.environment["WAYLAND_DISPLAY"] = NESTED_SOCKET
        except BaseException:
            self.close()
            raise

    def log_text(self):
        try:
            with open(os.path.join(self.session.home, "screencast.log"), "rb") as file:
                return file.read().decode(errors="replace")[-3000:]
        except OSError:
            return ""

    def screenshot(self):
        """A frame of the cast: the monitor as mutter composites it."""
        grab = self.session.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}", "num-buffers=1",
                                 "!", "videoconvert", "!", "pngenc", "!", "fdsink", "fd=1"],
                                timeout=timing.scaled(10), environment=self.environment)
        return Image.open(io.BytesIO(grab.stdout)).convert("RGB")

    def close(self):
        if self.process is not None:
            processes.end_group(self.process)
        self.session.close()


def picture_folder(compositor, names=None):
    """A new folder of copies of the sample pictures, the compositor's
    user's: `names` maps each sample to its name there (None: left out)."""
    if names is None:
        names = {PCX: PCX, BMP: BMP}
    folder = tempfile.mkdtemp(prefix="pictures-", dir=compositor.session.home)
    for sample_name, name in names.items():
        if name is not None:
            shutil.copyfile(os.path.join(oracle.SAMPLES, sample_name), os.path.join(folder, name))
    for path in [folder, *glob.glob(os.path.join(folder, "*"))]:
        compositor.session.give(path)
    return folder


class WaylandShow(show_process.Show):
    """The program in `folder` as the compositor's user, with the
    compositor's environment (and `extra` on top; a None there takes the
    variable out), its output captured; `prefix` goes before the program on
    its command line."""

    def __init__(self, compositor, folder, extra=None, prefix=()):
        environment = dict(compositor.environment, **(extra or {}))
        environment = {name: value for name, value in environment.items() if value is not None}
        super().__init__(compositor, folder, environment=environment, program=compositor.program,
                         prefix=prefix)

    def start(self, argv, folder, environment, stdin, stdout, preexec_fn):
        # The session's own start ends the program with the test.
        return self.server.session.start(argv, environment=environment, cwd=folder, stdin=stdin,
                                         stdout=stdout, stderr=subprocess.PIPE)


class CompositorTestCase(show_process.ShowTestCase):
    """Tests sharing one compositor, whose output is `output_size` at
    `output_scale`."""

    output_size = (1920, 1080)
    output_scale = 1
    keyboard = True
    config = ""  # more of sway's configuration
    outputs = 1
    read_back = None  # of several outputs, the one read back

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.compositor = Compositor(cls.output_size, cls.output_scale, cls.config, cls.keyboard, cls.outputs,
                                    cls.read_back)
        cls.addClassCleanup(cls.compositor.close)

    def setUp(self):
        # Each show starts with no earlier show's window, nor its last frame:
        # the compositor draws the output again a frame after a window goes,
        # and under load that frame could pass for the next show's picture
        # while the keys typed to the next show still reach no window.
        deadline = time.monotonic() + PATIENCE
        while self.compositor.windows():
            self.assertLess(time.monotonic(), deadline, "an earlier show's window stays")
            time.sleep(0.02)
        show_process.wait_until_clear(self.compositor, [self.compositor.expect(picture)
                                                        for picture in (self.pcx, self.bmp)])

    def folder(self, names=None):
        folder = picture_folder(self.compositor, names)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def show(self, folder=None, extra=None, prefix=()):
        show = WaylandShow(self.compositor, self.folder() if folder is None else folder, extra, prefix)
        self.addCleanup(show.__exit__, None, None, None)
        return show

    def wait_for_window(self, show, full_screen, size=None):
        """The show's one window, once it is in full screen or out of it
        (and, if given, of `size` in the compositor's units)."""
        deadline = time.monotonic() + PATIENCE
        while True:
            windows = self.compositor.windows()
            if (len(windows) == 1 and bool(windows[0]["fullscreen_mode"]) == full_screen
                    and size in (None, (windows[0]["window_rect"]["width"],
                                        windows[0]["window_rect"]["height"]))):
                return windows[0]
            if not show.running() or time.monotonic() > deadline:
                self.fail(f"no window {'in' if full_screen else 'out of'} full screen"
                          f"{'' if size is None else f' of {size}'}: {windows}")
            time.sleep(0.02)

    def wait_for_crop(self, show, expectation, box):
        deadline = time.monotonic() + PATIENCE
        while True:
            shot = self.compositor.screenshot().crop(box)
            if expectation.matches(shot):
                return
            if not show.running() or time.monotonic() > deadline:
                self.fail(f"the window does not show {expectation.label}:\n"
                          + expectation.differences(shot))
            time.sleep(0.05)

    def assertWindowShows(self, show, window, picture):
        """The window that sway describes shows `picture` in its own 4:3
        area, read back from where sway put its contents."""
        left = window["rect"]["x"] + window["window_rect"]["x"]
        top = window["rect"]["y"] + window["window_rect"]["y"]
        size = (window["window_rect"]["width"], window["window_rect"]["height"])
        inside = self.compositor.expect(picture, size=size)
        self.wait_for_crop(show, inside, (left, top, left + size[0], top + size[1]))

    def assertSignature(self, show, timeout=ENDING):
        status, stdout, stderr = show.finish(timeout)
        self.assertEqual((stdout, status), (SIGNATURE, 0), f"standard error: {stderr!r}")

    def assertQuietEnd(self, show, timeout=ENDING):
        """Ended by the user: text mode, nothing printed, status 0."""
        status, stdout, stderr = show.finish(timeout)
        self.assertEqual((status, stdout, stderr), (0, b"", b""))
