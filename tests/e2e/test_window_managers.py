"""The show under the window managers that people run on X11, each on an
Xvfb of its own: the first picture exact over the whole monitor (over any
panel), Alt+Enter to a decorated window with the picture exact in its own
4:3 area and back, the window manager's close, and two keys to the
signature."""
import ctypes
import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from Xlib import X
from Xlib.error import XError
from Xlib.protocol import event as xevent

import user_session

from harness import oracle, show_process, timing, wayland, x11
from harness.oracle import BMP, PCX


class WindowManagerSession:
    """One window manager (and its panel) on an Xvfb of its own, started by
    `commands` once `prepare_server` has set the server up: mixed into a
    ServerTestCase."""

    commands = ()  # what starts the window manager and its panel

    @classmethod
    def prepare_server(cls):
        """What the server needs before the window manager starts."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prepare_server()
        # KDE_DEBUG: no crash handler, which would start a crash dialog and
        # a fresh kwin_x11 in sessions of their own when kwin is stopped.
        # The session's mark, which whatever the managers start inherits:
        # what is left of them at the end is found by it (their display's
        # name alone is also the name of displays in other tests' private
        # namespaces).
        cls.session_mark = f"{os.getpid()}:{cls.server.name}"
        environment = dict(os.environ, DISPLAY=cls.server.name, KDE_DEBUG="1",
                           DIAPORAMA_TEST_SESSION=cls.session_mark)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            environment.pop(name, None)
        cls.managers = []
        for command in cls.commands:
            process = subprocess.Popen(
                ["dbus-run-session", "--", *command], env=environment, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                preexec_fn=show_process.end_with_parent)
            cls.managers.append(process)
        cls.addClassCleanup(cls.stop_managers)
        cls.wait_for_manager()

    def shown(self, show, expectation):
        """Until the display looks like `expectation` and the show's window
        has the keyboard. A window manager gives it a moment after it maps
        the window, and a key typed before then is not the show's: a user
        sees the picture no sooner, but a test would type into that moment."""
        show.wait_for(expectation)
        window = show.window()
        display = self.server.display
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            focus = display.get_input_focus().focus
            while not isinstance(focus, int) and focus.id != self.server.root.id:
                if focus.id == window.id:
                    return window
                focus = focus.query_tree().parent
            self.assertLess(time.monotonic(), deadline, "the show's window never has the keyboard")
            time.sleep(0.01)

    def wait_until_at_rest(self):
        """Until the window manager has let go of any earlier show's window
        (its frame, still on the monitor with the last picture, goes a moment
        after the show): until every window it manages (EWMH's client list)
        is still there, and none is a show's."""
        display = self.server.display
        client_list = display.intern_atom("_NET_CLIENT_LIST")
        deadline = time.monotonic() + timing.PATIENCE

        def a_show_or_gone(window_id):
            try:
                return display.create_resource_object("window", window_id).get_wm_name() == "diaporama"
            except XError:
                return True

        while True:
            reply = self.server.root.get_full_property(client_list, X.AnyPropertyType)
            if not any(a_show_or_gone(window_id) for window_id in (reply.value if reply else [])):
                return
            self.assertLess(time.monotonic(), deadline, "an earlier show's window stays managed")
            time.sleep(0.02)

    @classmethod
    def stop_managers(cls):
        """The window managers, their panels and whatever they started, all
        gone before the X server goes: a client left over would take the
        next server given this display's number (another test's) as its
        own, and draw there."""
        for process in cls.managers:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        marker = b"\0DIAPORAMA_TEST_SESSION=" + cls.session_mark.encode() + b"\0"
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            left = []
            for entry in os.listdir("/proc"):
                if not entry.isdigit() or int(entry) == os.getpid():
                    continue
                try:
                    with open(f"/proc/{entry}/environ", "rb") as environ:
                        if marker in b"\0" + environ.read():
                            left.append(int(entry))
                except OSError:
                    pass  # gone meanwhile, or not ours to read
            if not left:
                return
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if time.monotonic() > deadline:
                raise RuntimeError(f"processes {left} on {cls.server.name} do not end")
            time.sleep(0.05)

    @classmethod
    def wait_for_manager(cls):
        """Until the window manager names itself on the root window (EWMH),
        and a moment more for its panel."""
        display = cls.server.display
        check = display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + 30
        while True:
            reply = cls.server.root.get_full_property(check, X.AnyPropertyType)
            if reply is not None and reply.value:
                break
            for process in cls.managers:
                if process.poll() is not None:
                    raise RuntimeError(f"{cls.commands} ended with status {process.returncode}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{cls.commands} did not start in 30 s")
            time.sleep(0.1)
        time.sleep(1.0)

    def close_by_manager(self, window):
        """What a window manager's close button does: _NET_CLOSE_WINDOW, which
        it turns into WM_DELETE_WINDOW for the window."""
        display = self.server.display
        message = xevent.ClientMessage(
            window=window, client_type=display.intern_atom("_NET_CLOSE_WINDOW"),
            data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.server.root.send_event(
            message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        display.sync()



class WindowManagerShows(WindowManagerSession):
    """One window manager (and its panel) on a 1920 x 1080 Xvfb: mixed into
    a ServerTestCase for each."""

    display_size = (1920, 1080)
    middle = oracle.Area(240, 0, 1440, 1080)

    def setUp(self):
        # Each show starts on a monitor at rest, without an earlier show's
        # picture: a compositing manager (mutter) fades a closed window out,
        # and under load its last frame could pass for the next show's.
        self.wait_until_at_rest()
        show_process.wait_until_clear(self.server, [self.server.expect(picture, self.middle)
                                                    for picture in (self.pcx, self.bmp)])

    # Whether the window manager tiles the windows it manages: off full
    # screen, the window takes its tile rather than 640 x 480.
    tiles = False
    # Whether the window manager binds Alt+Enter itself, which the show
    # then never sees.
    takes_alt_enter = False

    def windowed_geometry(self, window, timeout=timing.PATIENCE):
        """The window's place once it is off full screen: 640 x 480, or in
        its tile under a tiling window manager."""
        deadline = time.monotonic() + timeout
        earlier = None
        while True:
            geometry = self.server.window_geometry(window)
            if self.tiles:
                # A tile lies within the monitor, and stays: on its way
                # there the window may be moved before it is resized.
                x, y, width, height = geometry
                inside = x >= 0 and y >= 0 and x + width <= self.display_size[0] \
                    and y + height <= self.display_size[1]
                if geometry != (0, 0, *self.display_size) and min(width, height) > 0 and inside:
                    if geometry == earlier:
                        return geometry
                    earlier = geometry
                else:
                    earlier = None
            elif geometry[2:] == (640, 480):
                return geometry
            if time.monotonic() > deadline:
                raise AssertionError(f"the window is {geometry}, not off full screen at 640 x 480")
            time.sleep(0.05)

    def test_full_screen_window_and_back_then_close(self):
        server = self.server
        show = self.show()
        window = self.shown(show, server.expect(self.pcx, self.middle))
        if not self.takes_alt_enter:
            server.press("Alt_L", "Return")
            geometry = self.windowed_geometry(window)
            # A tiling window manager may move the tile once more as it
            # settles: the picture as it is in the window now.
            show.wait_for(server.expect_in_window(self.pcx, geometry))
            server.press("Alt_L", "Return")
            show.wait_for(server.expect(self.pcx, self.middle))
        self.close_by_manager(window)
        status, stdout, stderr = show.finish()
        self.assertEqual((status, stdout, stderr), (0, b"", b""))

    # Whether the window manager animates a new window (fades or grows it),
    # which shows frames between the desktop and the picture by design.
    animates = False
    # Why the window manager shows the window elsewhere before it makes it
    # full screen, if it does.
    places_first = None

    def test_straight_to_the_picture(self):
        # A row across the monitor shows what was there, then the picture's
        # row, and nothing in between: not the picture a panel's height too
        # low, say, before the window manager moves it up.
        if self.animates:
            self.skipTest("this window manager animates new windows")
        if self.places_first:
            self.skipTest(self.places_first)
        server = self.server
        expectation = server.expect(self.pcx, self.middle)
        rows = oracle.sharp_samples(oracle.SCREEN_HEIGHT, 1080)
        y = next(y for y in range(540, 1080) if rows[y][2] == 0)  # no blend of two rows
        picture_row = expectation.row(y)[0]

        def is_picture(data):
            return all(abs(a - b) <= oracle.BLEND_TOLERANCE for a, b in zip(data, picture_row))

        def row():
            data = server.root.get_image(0, y, 1920, 1, X.ZPixmap, 0xFFFFFFFF).data
            return bytes(value for pixel in zip(data[2::4], data[1::4], data[0::4])
                         for value in pixel)

        before = row()
        settled_by = time.monotonic() + timing.PATIENCE
        while True:
            time.sleep(0.2)
            now = row()
            if now == before:
                break
            self.assertLess(time.monotonic(), settled_by, "the monitor does not settle")
            before = now
        show = self.show()
        seen = set()
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            now = row()
            if is_picture(now):
                break
            if now != before:
                seen.add(now)
            self.assertLess(time.monotonic(), deadline, "the picture never came")
        self.shown(show, expectation)
        self.assertEqual(len(seen), 0, "other screens came before the picture")
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp, self.middle))
        self.server.type("space")
        self.assertSignature(show)

    def test_two_keys_to_the_signature(self):
        show = self.show()
        self.shown(show, self.server.expect(self.pcx, self.middle))
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp, self.middle))
        self.server.type("Return")
        self.assertSignature(show)


class Openbox(WindowManagerShows, x11.ServerTestCase):
    commands = (("openbox",), ("tint2",))


class Xfwm4(WindowManagerShows, x11.ServerTestCase):
    commands = (("xfwm4", "--replace"), ("xfce4-panel",))


class Mutter(WindowManagerShows, x11.ServerTestCase):
    commands = (("mutter", "--x11", "--replace"),)
    animates = True


class KWin(WindowManagerShows, x11.ServerTestCase):
    commands = (("kwin_x11", "--replace"),)
    animates = True


class Awesome(WindowManagerShows, x11.ServerTestCase):
    commands = (("awesome",),)
    places_first = "awesome moves a full-screen window below its bar before it is asked again"


class I3(WindowManagerShows, x11.ServerTestCase):
    commands = (("i3", "-c", "/etc/i3/config"),)
    tiles = True
    takes_alt_enter = True


class Bspwm(WindowManagerShows, x11.ServerTestCase):
    tiles = True

    @classmethod
    def setUpClass(cls):
        # bspwm's configuration is a program that it runs at its start:
        # here only its two desktops on the monitor.
        cls.configuration = tempfile.mkdtemp(prefix="diaporama-bspwm-")
        cls.addClassCleanup(shutil.rmtree, cls.configuration, True)
        path = os.path.join(cls.configuration, "bspwmrc")
        with open(path, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\nbspc monitor -d I II\n")
        os.chmod(path, 0o755)
        cls.commands = (("bspwm", "-c", path),)
        super().setUpClass()


class IceWM(WindowManagerShows, x11.ServerTestCase):
    commands = (("icewm",),)


class Fluxbox(WindowManagerShows, x11.ServerTestCase):
    commands = (("fluxbox",),)
    places_first = "fluxbox maps a window before it makes it full screen"


class Jwm(WindowManagerShows, x11.ServerTestCase):
    commands = (("jwm",),)


# unshare(2) and mount(2), for sway's XWayland in namespaces of its own.
_libc = ctypes.CDLL(None, use_errno=True)
_CLONE_NEWNS, _CLONE_NEWNET = 0x00020000, 0x40000000
_MS_BIND, _MS_REC, _MS_PRIVATE = 0x1000, 0x4000, 1 << 18


def _private_tmp_and_sockets():
    """This test process, and all it starts, in a mount namespace with a /tmp
    of its own and a network namespace of its own: the X server that sway
    starts for X11 programs takes the first free display number, and looks
    for free ones in /tmp and among the abstract sockets; there it finds
    them all free, and takes none of the machine's, nor another test's.
    There too, the user id that sway will run as has an account: that X
    server lets in the programs of its own user alone, whom it must find by
    name."""
    if _libc.unshare(_CLONE_NEWNS | _CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "unshare")
    # What the test runs from stays where it is, should it lie in /tmp (a
    # clone checked out there, say): the machine's /tmp, held open, lends
    # those folders to the new one.
    used = (os.getcwd(), os.path.dirname(os.path.abspath(__file__)), oracle.SAMPLES, show_process.PROGRAM,
            *os.environ.get("PYTHONPATH", "").split(os.pathsep))
    kept = {os.path.relpath(os.path.realpath(path), "/tmp").split(os.sep)[0]
            for path in used if path and os.path.realpath(path).startswith("/tmp/")}
    machines_tmp = os.open("/tmp", os.O_RDONLY | os.O_DIRECTORY)
    try:
        for source, target, kind, flags, data in ((None, b"/", None, _MS_REC | _MS_PRIVATE, None),
                                                   (b"tmpfs", b"/tmp", b"tmpfs", 0, b"mode=1777")):
            if _libc.mount(source, target, kind, flags, data) != 0:
                raise OSError(ctypes.get_errno(), f"mount {target!r}")
        for entry in kept:
            target = os.path.join("/tmp", entry)
            source = f"/proc/self/fd/{machines_tmp}/{entry}"
            if os.path.isdir(source):
                os.mkdir(target)
            else:
                open(target, "wb").close()
            if _libc.mount(source.encode(), target.encode(), None, _MS_BIND | _MS_REC, None) != 0:
                raise OSError(ctypes.get_errno(), f"mount {target!r}")
    finally:
        os.close(machines_tmp)
    # The X server lets in local programs by the addresses it finds there.
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    if os.getuid() == 0:
        uid = user_session.free_uid()
        with open("/etc/passwd", encoding="utf-8") as accounts:
            listed = accounts.read()
        with open("/tmp/passwd", "w", encoding="utf-8") as accounts:
            accounts.write(listed + f"diaporama-sway:x:{uid}:{uid}::/nonexistent:/usr/sbin/nologin\n")
        if _libc.mount(b"/tmp/passwd", b"/etc/passwd", None, _MS_BIND, None) != 0:
            raise OSError(ctypes.get_errno(), "mount /etc/passwd")
        # That id, which has an account now, for sway all the same.
        user_session.free_uid = lambda: uid


class SwayXWayland(wayland.CompositorTestCase):
    """The X11 window in a sway session, through sway's XWayland: a show
    with DISPLAY alone, the first picture exact over the whole output. sway
    tiles the window with a title bar until it is made full screen, which
    it does only when asked after the map, once it has taken the window
    in."""

    @classmethod
    def setUpClass(cls):
        show_process.check_environment()
        _private_tmp_and_sockets()
        cls.pcx = oracle.sample(PCX)
        cls.bmp = oracle.sample(BMP)
        cls.compositor = wayland.Compositor(config="xwayland force\n")
        cls.addClassCleanup(cls.compositor.close)
        deadline = time.monotonic() + timing.PATIENCE
        while not (sockets := glob.glob("/tmp/.X11-unix/X*")):
            if time.monotonic() > deadline:
                raise RuntimeError("sway's XWayland did not start:\n" + cls.compositor.sway.log_text())
            time.sleep(0.02)
        cls.display = ":" + os.path.basename(sockets[0])[1:]

    def setUp(self):
        deadline = time.monotonic() + timing.PATIENCE
        while self.windows():
            self.assertLess(time.monotonic(), deadline, "an earlier show's window stays")
            time.sleep(0.02)
        show_process.wait_until_clear(self.compositor, [self.compositor.expect(picture)
                                                        for picture in (self.pcx, self.bmp)])

    def windows(self):
        """The show's X11 windows in sway's tree, as sway describes them."""
        found = []

        def walk(node):
            if (node.get("window_properties") or {}).get("class") == "diaporama":
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(self.compositor.sway.swaymsg("-t", "get_tree")))
        return found

    def show(self, folder=None, extra=None):
        # DISPLAY alone: an empty WAYLAND_DISPLAY is none.
        return super().show(folder, {"DISPLAY": self.display, "WAYLAND_DISPLAY": "", **(extra or {})})

    def test_first_picture_over_the_output_then_keys_to_the_signature(self):
        show = self.show()
        self.shown(show, self.compositor.expect(self.pcx))
        self.x_run("xdotool", "key", "space")
        show.wait_for(self.compositor.expect(self.bmp))
        self.x_run("xdotool", "key", "Return")
        self.assertSignature(show)

    # Keys are typed in XWayland itself (XTEST): each wtype gives sway's
    # seat a keymap of its own, and under load XWayland at times loses the
    # key that comes with it.

    def x_run(self, *argv):
        """An X11 program on sway's XWayland, as sway's user (only its
        programs may use that X server): its standard output."""
        environment = dict(self.compositor.environment, DISPLAY=self.display)
        return self.compositor.sway.run(list(argv), check=False, environment=environment).stdout

    def shown(self, show, expectation):
        """Until the output looks like `expectation` and the show's window
        has the keyboard, in sway's seat and in XWayland: sway hands it over
        a moment after the first picture, and a key typed before then is
        nobody's."""
        show.wait_for(expectation)
        deadline = time.monotonic() + timing.PATIENCE
        while not (any(window.get("focused") for window in self.windows())
                   and self.x_run("xdotool", "getwindowfocus", "getwindowname").strip() == b"diaporama"):
            if not show.running():
                self.fail(f"the show ended: (status, stdout, stderr) {show.finish()!r}")
            self.assertLess(time.monotonic(), deadline, "the show's window never has the keyboard")
            time.sleep(0.02)

    def full_screen_state(self):
        """Whether the show's window has _NET_WM_STATE_FULLSCREEN, as xprop
        (run as sway's user: only its programs may use the X server) says."""
        return b"_NET_WM_STATE_FULLSCREEN" in self.x_run("xprop", "-name", "diaporama", "_NET_WM_STATE")

    def test_alt_enter_and_back_then_closed_by_sway(self):
        # sway 1.7 keeps an X11 window full screen when the window asks to
        # leave it (any X11 program's request, not the show's alone): Alt+Enter
        # shows in the window's state, and back, full screen is exact again.
        compositor = self.compositor
        show = self.show()
        self.shown(show, compositor.expect(self.pcx))
        self.x_run("xdotool", "key", "alt+Return")
        deadline = time.monotonic() + timing.PATIENCE
        while self.full_screen_state():
            self.assertTrue(show.running(), "the show ended")
            self.assertLess(time.monotonic(), deadline, "the window never asked to leave full screen")
            time.sleep(0.05)
        self.x_run("xdotool", "key", "alt+Return")
        show.wait_for(compositor.expect(self.pcx))
        self.assertTrue(self.full_screen_state())
        compositor.sway.swaymsg('[class="diaporama"]', "kill")
        self.assertQuietEnd(show)

if __name__ == "__main__":
    unittest.main()
