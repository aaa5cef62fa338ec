"""Each way of showing the screen is a module that the show loads only when
it is chosen: a window's process maps what an X11 window needs and nothing
of the terminal's (libchafa, GLib), the terminal's nothing of the window's;
and the modules use the show's own PC (display memory, the DAC), never a
copy of their own."""
import os
import signal
import subprocess
import time
import unittest

from harness import pseudo_terminal, show_process, timing, x11
from harness.oracle import BMP, PCX

from rooms import MOST_OBJECTS, TERMINAL_LIBRARIES, WINDOW_LIBRARIES, mapped_objects


def room(name):
    return os.path.join(os.path.dirname(show_process.PROGRAM), f"diaporama-{name}.so")


class WindowProcess(x11.ServerTestCase):

    def test_maps_what_a_window_needs_and_nothing_of_the_terminal(self):
        show = self.show()
        show.wait_for(self.server.expect(self.pcx))
        objects = mapped_objects(show.process.pid)
        self.assertIn("diaporama-x11.so", objects)
        self.assertNotIn("diaporama-terminal.so", objects)
        for library in TERMINAL_LIBRARIES:
            self.assertFalse([o for o in objects if o.startswith(library)], objects)
        if not timing.FACTOR > 1:  # the sanitizers bring their own runtimes
            self.assertLessEqual(len(objects), MOST_OBJECTS, objects)
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        # A typed character went through code page 437: by the PC's own
        # table, not by one of the C library's converter modules.
        self.assertFalse([o for o in mapped_objects(show.process.pid) if o.startswith("IBM437")],
                         mapped_objects(show.process.pid))
        self.server.type("space")
        self.assertSignature(show)


class TerminalProcess(unittest.TestCase):

    def test_maps_nothing_of_the_window(self):
        show_process.check_environment()
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(__import__("shutil").rmtree, folder, True)
        show = pseudo_terminal.PtyShow(folder, "xterm-256color", 80, 25, 0, 0)
        self.addCleanup(show.close)
        deadline = time.monotonic() + timing.PATIENCE
        while b"\033[?1049h" not in show.output():  # on the alternate screen
            self.assertLess(time.monotonic(), deadline, show.output()[-200:])
            time.sleep(0.02)
        objects = mapped_objects(show.process.pid)
        self.assertIn("diaporama-terminal.so", objects)
        self.assertTrue([o for o in objects if o.startswith("libchafa")], objects)
        for library in WINDOW_LIBRARIES:
            self.assertFalse([o for o in objects if o.startswith(library)], objects)
        show.process.send_signal(signal.SIGTERM)
        self.assertEqual(show.finish()[0], 0)


class OnePc(unittest.TestCase):
    """A module that linked the PC in would draw its own, empty, display
    memory: the end-to-end shows would fail. This says why at once."""

    @staticmethod
    def symbols(path, *options):
        """{name: nm's type letter} of the dynamic symbols of `path`."""
        listing = subprocess.run(["nm", "-D", "-C", *options, path], check=True,
                                 capture_output=True, text=True).stdout
        symbols = {}
        for line in listing.splitlines():
            fields = line.split(None, 2) if line[:1] != " " else ["", *line.split(None, 1)]
            if len(fields) == 3:
                symbols[fields[2]] = fields[1]
        return symbols

    def test_rooms_take_the_pc_from_the_program(self):
        show_process.check_environment()
        exported = self.symbols(show_process.PROGRAM, "--defined-only")
        for name in ("pc::dac", "pc::display_memory"):
            self.assertIn(name, exported)
        for name in ("x11", "wayland", "terminal"):
            with self.subTest(name):
                # The PC's state is its variables: none of them in a room.
                defined = self.symbols(room(name), "--defined-only")
                variables = sorted(symbol for symbol, kind in defined.items()
                                   if symbol.startswith("pc::") and kind in "BbDdGgSsVv"
                                   and kind not in "Tt")
                self.assertEqual(variables, [])
                wanted = self.symbols(room(name), "--undefined-only")
                self.assertIn("pc::Frame::Frame()", wanted)


if __name__ == "__main__":
    unittest.main()
