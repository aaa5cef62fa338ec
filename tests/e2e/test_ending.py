"""Ways the show ends early: its window closed, a signal, no display."""
import os
import shutil
import signal
import termios
import time
import unittest

from harness import oracle, show_process, timing, x11
from harness.oracle import BMP, PCX


# Soon enough for a user not to wait on it.
QUICKLY = timing.scaled(0.5)

HIDE_CURSOR, SHOW_CURSOR = b"\033[?25l", b"\033[?25h"


def state(show):
    """The process's state as the kernel tells it: R, S, T..."""
    with open(f"/proc/{show.process.pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


class EndedAtWait(x11.ServerTestCase):

    def close_window(self, show):
        self.server.ask_to_close(show.window())

    @staticmethod
    def terminate(show):
        show.signal(signal.SIGTERM)

    @staticmethod
    def interrupt(show):
        show.signal(signal.SIGINT)

    @staticmethod
    def hang_up(show):
        show.signal(signal.SIGHUP)

    def at_wait(self, show, wait):
        show.wait_for(self.server.expect(self.pcx))
        if wait == "second":
            self.server.type("space")
            show.wait_for(self.server.expect(self.bmp))

    def test_ends_quietly_at_either_wait(self):
        for how in (self.close_window, self.terminate, self.interrupt, self.hang_up):
            for wait in ("first", "second"):
                with self.subTest(how=how.__name__, wait=wait):
                    show = self.show()
                    self.at_wait(show, wait)
                    how(show)
                    status, stdout, stderr = show.finish(timeout=QUICKLY)
                    self.assertEqual((status, stdout, stderr), (0, b"", b""))
                    self.assertEqual(self.server.windows_named("diaporama"), [])

    def test_ends_quietly_while_a_picture_cannot_be_read_yet(self):
        # A FIFO under the first picture's name, with no writer: the show
        # waits for one, and every way out still ends it quietly.
        for how in (self.close_window, self.terminate, self.interrupt, self.hang_up):
            with self.subTest(how=how.__name__):
                folder = self.folder({BMP: BMP})
                os.mkfifo(os.path.join(folder, PCX))
                show = self.show(folder)
                show.window()
                time.sleep(timing.scaled(0.3))
                self.assertTrue(show.running(), "the show did not wait for the FIFO's writer")
                how(show)
                status, stdout, stderr = show.finish(timeout=QUICKLY)
                self.assertEqual((status, stdout, stderr), (0, b"", b""))
                self.assertEqual(self.server.windows_named("diaporama"), [])

    def test_output_that_cannot_be_written(self):
        for output in ("closed", "full"):
            with self.subTest(standard_output=output):
                show = x11.Show(self.server, self.folder(), output=output)
                self.addCleanup(show.__exit__, None, None, None)
                self.at_wait(show, "second")
                self.server.type("space")
                status, stdout, stderr = show.finish()
                self.assertEqual(status, 0, f"standard error: {stderr!r}")
                self.assertEqual(self.server.windows_named("diaporama"), [])

    def test_ended_while_writing_to_an_output_nobody_reads(self):
        # The signature, or the message, into a full pipe that nobody
        # reads: the show waits for room in text mode, and an ending signal
        # ends it there, quietly, with nothing more written.
        for what, folder in (("signature", None), ("message", {BMP: BMP})):
            for how in (self.terminate, self.hang_up):
                with self.subTest(what=what, how=how.__name__):
                    show = x11.Show(self.server, self.folder(folder), output="unread")
                    self.addCleanup(show.__exit__, None, None, None)
                    if what == "signature":
                        self.at_wait(show, "second")
                        self.server.type("space")
                    deadline = time.monotonic() + timing.PATIENCE
                    while self.server.windows_named("diaporama") or state(show) != "S":
                        self.assertTrue(show.running(), "the show ended with no room to write")
                        self.assertLess(time.monotonic(), deadline, "the window stays")
                        time.sleep(0.02)
                    time.sleep(timing.scaled(0.2))
                    self.assertTrue(show.running(), "the show ended with no room to write")
                    how(show)
                    status, _, stderr = show.finish(timeout=QUICKLY)
                    self.assertEqual((status, stderr), (0, b""))
                    os.set_blocking(show.unread, False)
                    written = b""
                    try:
                        while chunk := os.read(show.unread, 1 << 16):
                            written += chunk
                    except BlockingIOError:
                        pass
                    self.assertEqual(written.strip(show_process.FILLING), b"")

    def test_terminal_left_as_it_was(self):
        def complete(show):
            self.at_wait(show, "second")
            self.server.type("space")

        def first_missing(show):
            pass

        def terminated(show):
            self.at_wait(show, "first")
            self.terminate(show)

        def closed(show):
            self.at_wait(show, "second")
            self.close_window(show)

        for how, folder in ((complete, None), (first_missing, {BMP: BMP}),
                            (terminated, None), (closed, None)):
            with self.subTest(how.__name__):
                show = x11.Show(self.server, self.folder(folder), console=True)
                self.addCleanup(show.__exit__, None, None, None)
                how(show)
                status, stdout, stderr = show.finish()
                self.assertEqual(status, 0, f"standard error: {stderr!r}")
                lflag = show.settings_before[3]
                self.assertTrue(lflag & termios.ECHO and lflag & termios.ICANON)
                self.assertEqual(show.settings_after, show.settings_before)
                if HIDE_CURSOR in stdout:
                    self.assertGreater(stdout.rfind(SHOW_CURSOR), stdout.rfind(HIDE_CURSOR),
                                       f"the cursor is left hidden: {stdout!r}")


class ConnectionLost(unittest.TestCase):
    """The X server gone while the show waits (it ended, or crashed): the
    show ends at once with one line on standard error and status 1, and
    the terminal it was started from as it was."""

    def test_server_killed_at_either_wait(self):
        show_process.check_environment()
        pcx, bmp = oracle.sample(PCX), oracle.sample(BMP)
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        for wait in ("first", "second"):
            with self.subTest(wait=wait):
                server = x11.XServer()
                self.addCleanup(server.close)
                show = x11.Show(server, folder, console=True)
                self.addCleanup(show.__exit__, None, None, None)
                show.wait_for(server.expect(pcx))
                if wait == "second":
                    server.type("space")
                    show.wait_for(server.expect(bmp))
                server.xvfb.process.kill()
                status, stdout, stderr = show.finish(timeout=QUICKLY * 2)
                self.assertEqual(status, 1, f"standard error: {stderr!r}")
                self.assertEqual(stderr.count(b"\n"), 1, stderr)
                self.assertTrue(stderr.startswith(b"diaporama: "), stderr)
                self.assertNotIn(b"ERREUR", stdout)
                self.assertEqual(show.settings_after, show.settings_before)


class NoDisplay(unittest.TestCase):
    """No display to show on, and no terminal either: one line of the
    show's own on standard error (no library's), and status 1."""

    def test_one_line_of_error_and_status_1(self):
        show_process.check_environment()
        bare = {name: value for name, value in os.environ.items()
                if name not in ("DISPLAY", "WAYLAND_DISPLAY", "DIAPORAMA_SCREEN")}
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        cases = [
            ("no DISPLAY", {}),
            ("a display nobody answers", {"DISPLAY": ":9999"}),
            ("a display that is no name", {"DISPLAY": "no such display"}),
            ("a screen that is no screen", {"DIAPORAMA_SCREEN": "vga"}),
            ("the window asked for, with no display", {"DIAPORAMA_SCREEN": "x11"}),
        ]
        for label, variables in cases:
            with self.subTest(label):
                with show_process.Show(None, folder, environment={**bare, **variables}) as show:
                    status, stdout, stderr = show.finish()
                self.assertEqual(stdout, b"")
                self.assertEqual(status, 1)
                self.assertEqual(stderr.count(b"\n"), 1, stderr)
                self.assertTrue(stderr.startswith(b"diaporama: ") and stderr.endswith(b"\n"),
                                stderr)


if __name__ == "__main__":
    unittest.main()
