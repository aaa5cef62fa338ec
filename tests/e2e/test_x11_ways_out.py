"""The window's ways out where the X server does not play along: a server
frozen under the show or before it, one that accepts and never answers,
one that refuses the show; and signals from outside. The ending signals end
the show quietly wherever it waits (status 0, nothing printed); a server
that says nothing within a moment is no display (the show goes on in the
terminal, or says so in one line where the window was asked for); a
refusal is said in the show's own one line, with the server's reason."""
import os
import secrets
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from xvfb import Xvfb

from harness import oracle, show_process, timing, x11
from harness.oracle import BMP, PCX

# What the show may take to end once asked: the last round trip to a
# frozen server waits a moment before the show goes on without it.
ENDING = timing.ENDING
# A server that has not answered by then is taken as no display (the show
# waits about 2 s for it).
SILENCE = 2.0


def bare_environment(**variables):
    """The tests' environment without any display, plus `variables`."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY", "DIAPORAMA_SCREEN", "XAUTHORITY")}
    environment.update(variables)
    return environment


def catches_sigterm(pid):
    """Whether process `pid` has a handler for SIGTERM (the show has, from
    the mode switch on; the signal is held back but inside its waits, and
    the mask that /proc shows is the wait's there)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    return False


def wait_until_catching(test, show):
    """Until the show catches its ending signals: from there on, one that
    comes is a request to end quietly, not a default action."""
    deadline = time.monotonic() + timing.PATIENCE
    while not catches_sigterm(show.process.pid):
        test.assertTrue(show.running(), "the show ended before its first picture")
        test.assertLess(time.monotonic(), deadline, "the show never held its ending signals")
        time.sleep(0.01)


class Frozen(unittest.TestCase):
    """The X server stopped (SIGSTOP) under a show at a key wait, or before
    the show starts; then SIGTERM."""

    @classmethod
    def setUpClass(cls):
        show_process.check_environment()
        cls.pcx, cls.bmp = oracle.sample(PCX), oracle.sample(BMP)
        cls.pictures = show_process.picture_folder({PCX: PCX, BMP: BMP})
        cls.addClassCleanup(shutil.rmtree, cls.pictures, True)

    def server(self):
        server = x11.XServer()
        self.addCleanup(server.close)
        # Going on again first, so that it can end.
        self.addCleanup(lambda: server.xvfb.process.send_signal(signal.SIGCONT))
        return server

    def test_frozen_at_a_key_wait(self):
        for wait in ("first", "second"):
            with self.subTest(wait=wait):
                server = self.server()
                show = x11.Show(server, self.pictures)
                self.addCleanup(show.__exit__, None, None, None)
                show.wait_for(server.expect(self.pcx))
                if wait == "second":
                    server.type("space")
                    show.wait_for(server.expect(self.bmp))
                server.xvfb.process.send_signal(signal.SIGSTOP)
                show.signal(signal.SIGTERM)
                self.assertEqual(show.finish(timeout=ENDING), (0, b"", b""))

    def test_frozen_before_the_start(self):
        for forced in ({}, {"DIAPORAMA_SCREEN": "x11"}):
            with self.subTest(environment=forced):
                server = self.server()
                server.xvfb.process.send_signal(signal.SIGSTOP)
                show = show_process.Show(None, self.pictures,
                                         environment=bare_environment(DISPLAY=server.name, **forced))
                self.addCleanup(show.__exit__, None, None, None)
                wait_until_catching(self, show)
                show.signal(signal.SIGTERM)
                self.assertEqual(show.finish(timeout=ENDING), (0, b"", b""))


class Silent(unittest.TestCase):
    """DISPLAY names a socket that takes the connection and never answers
    the handshake."""

    @classmethod
    def setUpClass(cls):
        show_process.check_environment()
        cls.pictures = show_process.picture_folder({PCX: PCX, BMP: BMP})
        cls.addClassCleanup(shutil.rmtree, cls.pictures, True)
        # In the abstract namespace, where libxcb looks first: no file of
        # the machine's is made, and a number that an X server holds is
        # taken already there.
        cls.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        cls.addClassCleanup(cls.listener.close)
        for number in range(6000, 7000):
            try:
                cls.listener.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free display number")
        cls.listener.listen(16)
        cls.display = f":{number}"

    def test_the_terminal_instead(self):
        with show_process.Show(None, self.pictures, console=True,
                               environment=bare_environment(DISPLAY=self.display, TERM="xterm-256color")) as show:
            output = b""
            started = time.monotonic()
            deadline = started + SILENCE + timing.PATIENCE
            while b"\033[?1049h" not in output:  # the terminal's alternate screen
                self.assertTrue(show.running(), "the show ended instead of going on in the terminal")
                self.assertLess(time.monotonic(), deadline, f"no picture in the terminal: {output[-200:]!r}")
                if select.select([show.terminal], [], [], 0.05)[0]:
                    output += os.read(show.terminal, 65536)
            show.signal(signal.SIGTERM)
            # What it still writes read meanwhile, for it not to wait on
            # a full terminal.
            deadline = time.monotonic() + ENDING
            while show.running() and time.monotonic() < deadline:
                if select.select([show.terminal], [], [], 0.05)[0]:
                    os.read(show.terminal, 65536)
            status, _, stderr = show.finish()
        self.assertEqual((status, stderr), (0, b""))

    def test_the_window_asked_for(self):
        with show_process.Show(None, self.pictures,
                               environment=bare_environment(DISPLAY=self.display, DIAPORAMA_SCREEN="x11")) as show:
            status, stdout, stderr = show.finish(timeout=SILENCE + ENDING)
        self.assertEqual((status, stdout), (1, b""))
        self.assertEqual(stderr, f"diaporama: le serveur X {self.display} ne répond pas\n".encode())


class Refused(unittest.TestCase):
    """A server that wants a cookie (-auth), and a show with a wrong one or
    none: the show's one line says why, in the server's words, and nothing
    else is written."""

    def test_one_line_with_the_reason(self):
        show_process.check_environment()
        folder = tempfile.mkdtemp(prefix="diaporama-auth-")
        self.addCleanup(shutil.rmtree, folder, True)
        pictures = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, pictures, True)
        server_cookies = os.path.join(folder, "server")
        subprocess.run(["xauth", "-f", server_cookies, "add", ":0", "MIT-MAGIC-COOKIE-1",
                        secrets.token_hex(16)], check=True, capture_output=True)
        server = Xvfb(320, 240, arguments=("-auth", server_cookies))
        self.addCleanup(server.close)
        wrong_cookies = os.path.join(folder, "wrong")
        subprocess.run(["xauth", "-f", wrong_cookies, "add", server.name, "MIT-MAGIC-COOKIE-1",
                        secrets.token_hex(16)], check=True, capture_output=True)
        cases = [
            ("a wrong cookie", wrong_cookies, "Invalid MIT-MAGIC-COOKIE-1 key"),
            ("no cookie", os.path.join(folder, "none"),
             "Authorization required, but no authorization protocol specified"),
        ]
        for label, cookies, reason in cases:
            for forced in ({}, {"DIAPORAMA_SCREEN": "x11"}):
                with self.subTest(label, environment=forced):
                    environment = bare_environment(DISPLAY=server.name, XAUTHORITY=cookies, **forced)
                    with show_process.Show(None, pictures, environment=environment) as show:
                        status, stdout, stderr = show.finish()
                    self.assertEqual((status, stdout), (1, b""))
                    self.assertEqual(stderr, f"diaporama: le serveur X {server.name} refuse la connexion "
                                             f"({reason})\n".encode())


class OutsideSignals(x11.ServerTestCase):
    """Signals that end a program by their default action end the show in
    the window so too, SIGPIPE among them (the show's own writes to a lost
    connection are no such signal: see test_ending.ConnectionLost)."""

    def test_ended_as_by_default(self):
        for number in (signal.SIGPIPE, signal.SIGUSR1, signal.SIGALRM):
            with self.subTest(signal=number.name):
                show = self.show()
                show.wait_for(self.server.expect(self.pcx))
                show.signal(number)
                status, stdout, stderr = show.finish()
                self.assertEqual((status, stdout, stderr), (-number, b"", b""))


if __name__ == "__main__":
    unittest.main()
