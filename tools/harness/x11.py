"""The show on X11: an X server of its own (Xvfb), the show's window in it,
keys typed through XTest, windows found and asked to close as a window
manager would, and the display read back to be compared with the oracle."""
import os
import time

import numpy
from PIL import ImageGrab
from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib.error import ConnectionClosedError, XError
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from harness import oracle, show_process
from harness.oracle import SIGNATURE
from harness.timing import ENDING, PATIENCE
from xvfb import Xvfb


class XServer:
    """An Xvfb of its own, on whatever display number is free, its screen
    `depth` bits deep; `arguments` go to Xvfb after the usual ones."""

    def __init__(self, width=1280, height=960, depth=24, arguments=()):
        self.size = (width, height)
        self.depth = depth
        self.xvfb = Xvfb(width, height, PATIENCE, preexec_fn=show_process.end_with_parent,
                         arguments=arguments, depth=depth)
        self.name = self.xvfb.name
        try:
            self.display = xdisplay.Display(self.name)
        except BaseException:
            self.xvfb.close()
            raise
        self.root = self.display.screen().root
        self.added_keys = {}
        self.expectations = oracle.Expectations()
        # What the display never came to show: no use waiting long for it
        # again, when the cases that follow expect the same.
        self.never_shown = set()
        self.xfixes_ready = False
        self.pointer = (width // 2, height // 2)
        geometry = self.root.get_geometry()
        assert (geometry.width, geometry.height) == self.size

    def close(self):
        try:
            self.display.close()
        except (XError, OSError, ConnectionClosedError):
            pass  # the server is gone already
        self.xvfb.close()

    def screenshot(self):
        """The display as RGB at 8 bits a channel; on a screen of another
        depth, its pixels at the screen's own bits (oracle.Channels)."""
        if self.depth == 24:
            return ImageGrab.grab(xdisplay=self.name)
        return self.channels()

    def channels(self):
        """The display's pixels as its true-colour (or direct-colour) screen
        holds them: each channel at its own bits, as the root's visual
        lays them out."""
        screen = self.display.screen()
        visual = next(visual for depth in screen.allowed_depths for visual in depth.visuals
                      if visual.visual_id == screen.root_visual)
        info = self.display.display.info
        bits = next(f.bits_per_pixel for f in info.pixmap_formats if f.depth == screen.root_depth)
        width, height = self.size
        data = self.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
        order = "<" if info.image_byte_order == X.LSBFirst else ">"
        stride = len(data) // height
        pixels = numpy.frombuffer(data, dtype=f"{order}u{bits // 8}").reshape(height, stride * 8 // bits)
        pixels = pixels[:, :width].astype(numpy.uint32)
        masks = (visual.red_mask, visual.green_mask, visual.blue_mask)
        values = numpy.stack([(pixels & mask) >> ((mask & -mask).bit_length() - 1) for mask in masks], axis=-1)
        return oracle.Channels(values, [mask >> ((mask & -mask).bit_length() - 1) for mask in masks])

    def expect_in_window(self, picture, geometry):
        """The window at `geometry` (x, y, width, height on the display)
        showing `picture` in its own 4:3 area, whatever is around it."""
        return self.expectations(picture, oracle.screen_area(*geometry[2:]), self.size, tuple(geometry))

    def expect(self, picture, area=None):
        """The display showing `picture`, by default in the whole display
        (which must then be 4:3)."""
        if area is None:
            width, height = self.size
            assert width * 3 == height * 4
            area = oracle.Area(0, 0, width, height)
        return self.expectations(picture, area, self.size)

    # ------------------------------------------------------------ input

    def prepare_input(self):
        """Keys to whatever window is under the pointer, and the pointer at
        `pointer` (the middle of the display), where the show's window will
        be. A show
        that ended may have left the focus on no window at all."""
        if self.display.get_input_focus().focus in (X.NONE, 0):
            self.display.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        x, y = self.pointer
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def add_key(self, character):
        """Give `character`, which the server's keyboard lacks, a key of its
        own (one that had no keysym); press() and type() then know it by the
        character itself."""
        code_point = ord(character)
        keysym = code_point if 0x20 <= code_point <= 0xFF else 0x1000000 + code_point
        self._add_key(character, keysym)

    def add_keysym(self, name):
        """Give the keysym `name` (dead_acute, say), which the server's
        keyboard lacks, a key of its own, known by that name."""
        self._add_key(name, XK.string_to_keysym(name))

    def _add_key(self, name, keysym):
        first = self.display.display.info.min_keycode
        count = self.display.display.info.max_keycode - first + 1
        mapping = self.display.get_keyboard_mapping(first, count)
        taken = set(self.added_keys.values())
        for offset, keysyms in enumerate(mapping):
            code = first + offset
            if code not in taken and not any(keysyms):
                self.display.change_keyboard_mapping(code, [[keysym] * len(keysyms)])
                self.display.sync()
                self.added_keys[name] = code
                return
        raise RuntimeError(f"no free key for {name!r}")

    def keycode(self, name):
        if name in self.added_keys:
            return self.added_keys[name]
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        if code == 0:
            raise ValueError(f"no key for {name!r}")
        return code

    def press(self, *names):
        """Press the keys in order, release them in reverse order: one chord
        ("Alt_L", "Return"), or a single key."""
        self.prepare_input()
        codes = [self.keycode(name) for name in names]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def type(self, *names):
        """Each key pressed and released, one after another, all at once."""
        self.prepare_input()
        for name in names:
            code = self.keycode(name)
            xtest.fake_input(self.display, X.KeyPress, code)
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def lock_on(self, name):
        """Whether the lock that key `name` (Caps_Lock, Num_Lock) toggles is
        on now."""
        code = self.keycode(name)
        for index, codes in enumerate(self.display.get_modifier_mapping()):
            if code in codes:
                return bool(self.root.query_pointer().mask & (1 << index))
        raise ValueError(f"{name} is no modifier")

    def set_lock(self, name, on):
        if self.lock_on(name) != on:
            self.press(name)
        assert self.lock_on(name) == on

    def pointer_visible(self):
        """Whether the pointer, wherever it is, shows any pixel."""
        if not self.xfixes_ready:
            self.display.xfixes_query_version()
            self.xfixes_ready = True
        return any(self.display.xfixes_get_cursor_image(self.root).cursor_image)

    # ----------------------------------------------------------- windows

    def windows_named(self, title):
        """The windows of that title: top-level ones, or the ones a window
        manager has put in frames of its own."""
        found = []

        def search(window, depth):
            try:
                if window.get_wm_name() == title:
                    found.append(window)
                elif depth > 0:
                    for child in window.query_tree().children:
                        search(child, depth - 1)
            except XError:
                pass  # gone meanwhile

        for window in self.root.query_tree().children:
            search(window, 2)
        return found

    def window_geometry(self, window):
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def ask_to_close(self, window):
        """What a window manager sends when the user closes a window."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.sync()


class Show(show_process.Show):
    """The program on `server` (an XServer), by default with the tests'
    environment on that display alone; keys go to whatever window is under
    the pointer, where the show's window will be. With `server` None and
    an environment of the test's own, on the display that it names."""

    def __init__(self, server, folder, args=(), environment=None, terminal=False,
                 console=False, output=None, program=None):
        if environment is None:
            environment = dict(os.environ)
            environment.pop("SDL_VIDEODRIVER", None)
            environment.pop("WAYLAND_DISPLAY", None)
            environment["DISPLAY"] = server.name
        if server is not None:
            server.prepare_input()
        super().__init__(server, folder, args, environment, terminal, console, output, program)

    def window(self, timeout=PATIENCE):
        """The show's window, once there is exactly one."""
        deadline = time.monotonic() + timeout
        while True:
            windows = self.server.windows_named("diaporama")
            if len(windows) == 1:
                return windows[0]
            if time.monotonic() > deadline:
                raise AssertionError(f"{len(windows)} windows titled 'diaporama'")
            time.sleep(0.02)


class ServerTestCase(show_process.ShowTestCase):
    """Tests sharing one X server of the given size."""

    display_size = (1280, 960)
    display_depth = 24

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = XServer(*cls.display_size, cls.display_depth)
        cls.addClassCleanup(cls.server.close)

    def show(self, folder=None, args=(), program=None):
        """The program (by default DIAPORAMA) started in `folder` (by
        default, both pictures), stopped after the test if it is still
        running."""
        show = Show(self.server, self.folder() if folder is None else folder, args, program=program)
        self.addCleanup(show.__exit__, None, None, None)
        return show

    def assertSignature(self, show, timeout=ENDING):
        status, stdout, stderr = show.finish(timeout)
        self.assertEqual((stdout, status), (SIGNATURE, 0), f"standard error: {stderr!r}")
        self.assertNotIn(b"ERREUR", stderr)
