"""The ways out of the Wayland window where the compositor does not answer:
frozen (kill -STOP) at a key wait or before the show's handshake, a socket
that accepts and says nothing or garbage, a name where no socket can be; and
a buffer that cannot be made. The ending signals end every wait, quietly; a
handshake that does not finish within a few seconds counts as no compositor,
and the show tries the next way of showing (here an X server) or, asked for
Wayland alone, says so in one line, as it does where the buffer cannot be
had. Only the show speaks: libwayland's own lines never reach standard
error."""
import os
import signal
import socket
import threading
import time
import unittest

from harness import timing, wayland, x11


class SilentSocket:
    """A socket at `path` (given to `owner`, a user session) that accepts
    every connection and then says nothing, or `garbage` to each."""

    def __init__(self, path, owner, garbage=None):
        self.garbage = garbage
        self.listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listening.bind(path)
        owner.give(path)
        self.listening.listen(8)
        self.accepted = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listening.accept()
            except OSError:  # closed
                return
            self.accepted.append(connection)
            if self.garbage is not None:
                connection.sendall(self.garbage)

    def close(self):
        self.listening.close()
        for connection in self.accepted:
            connection.close()


def wait_until_holding(show):
    """Until the show has its handler for the ending signals (from its first
    graphics mode on, before its handshake; they are held back from just
    before): from then, one that comes is a request to end quietly, not the
    end of the process by the signal's default. (Its mask would not tell:
    inside a wait the kernel shows the wait's own.)"""
    deadline = time.monotonic() + timing.PATIENCE
    while True:
        with open(f"/proc/{show.process.pid}/status", encoding="ascii") as status:
            caught = next(int(line.split()[1], 16) for line in status if line.startswith("SigCgt:"))
        if caught & (1 << (signal.SIGTERM - 1)):
            return
        if not show.running() or time.monotonic() > deadline:
            raise AssertionError("the show never took the ending signals")
        time.sleep(0.01)


class NoAnswer(wayland.CompositorTestCase):
    """Compositors that do not answer: frozen, or a socket that is not a
    compositor's. No wait of the show outlasts the ending signals, and the
    handshake has a deadline of a few seconds, past which the show tries
    the next way of showing (or, asked for Wayland alone, says why)."""

    def assertOneLine(self, show, timeout=timing.ENDING):
        status, stdout, stderr = show.finish(timeout)
        lines = stderr.decode().splitlines()
        self.assertEqual((status, stdout, len(lines)), (1, b"", 1), stderr)
        self.assertTrue(lines[0].startswith("diaporama: "), lines)

    def test_frozen_compositor_then_an_ending_signal(self):
        sway = self.compositor.sway.process
        for when in ("at a key wait", "at the start"):
            with self.subTest(when):
                show = None
                if when == "at a key wait":
                    show = self.show()
                    show.wait_for(self.compositor.expect(self.pcx))
                sway.send_signal(signal.SIGSTOP)
                try:
                    if show is None:
                        show = self.show()
                        # Held back from here, it comes at the handshake's wait.
                        wait_until_holding(show)
                    show.signal(signal.SIGTERM)
                    self.assertQuietEnd(show)
                finally:
                    sway.send_signal(signal.SIGCONT)

    def test_sockets_that_are_no_compositor(self):
        home = self.compositor.session.home
        for label, garbage in (("silent", None), ("garbage", b"\x07\x00\x00\x00\xff\xff" * 40),
                               ("text", b"HTTP/1.1 400 Bad Request\r\n\r\n")):
            server = SilentSocket(os.path.join(home, label), self.compositor.session, garbage)
            self.addCleanup(server.close)
            wayland = {"WAYLAND_DISPLAY": label}
            with self.subTest(label, case="asked for alone"):
                show = self.show(extra=dict(wayland, DIAPORAMA_SCREEN="wayland"))
                self.assertOneLine(show, timeout=timing.ENDING + 3)
            with self.subTest(label, case="asked for alone, then SIGTERM"):
                show = self.show(extra=dict(wayland, DIAPORAMA_SCREEN="wayland"))
                wait_until_holding(show)
                show.signal(signal.SIGTERM)
                self.assertQuietEnd(show)
            with self.subTest(label, case="an X server beside it"):
                server = x11.XServer(1280, 960)
                self.addCleanup(server.close)
                server.prepare_input()
                show = self.show(extra=dict(wayland, DISPLAY=server.name))
                show.server = server
                show.wait_for(server.expect(self.pcx))
                server.type("space")
                show.wait_for(server.expect(self.bmp))
                server.type("space")
                self.assertSignature(show)

    def test_named_where_no_socket_can_be(self):
        # libwayland says why in a line of its own; only the show speaks.
        for extra in ({"XDG_RUNTIME_DIR": "relative"}, {"WAYLAND_DISPLAY": "w" * 120},
                      {"WAYLAND_DISPLAY": "absent"}):
            with self.subTest(**extra):
                show = self.show(extra=dict(extra, DIAPORAMA_SCREEN="wayland"))
                self.assertOneLine(show)


class HugeOutput(wayland.CompositorTestCase):
    """A 7680 x 4320 output, and a show whose address space is too small for
    a buffer of its size: one line, status 1, not a wait for ever."""

    output_size = (7680, 4320)
    keyboard = False

    def test_buffer_that_cannot_be_made(self):
        if timing.FACTOR > 1:
            self.skipTest("the sanitizers' runtimes take more address space than the limit")
        show = self.show(prefix=("prlimit", f"--as={100 * 1024 * 1024}", "--"))
        self.assertOneLine(show)

    assertOneLine = NoAnswer.assertOneLine


if __name__ == "__main__":
    unittest.main()
