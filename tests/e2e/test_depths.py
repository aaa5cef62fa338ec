"""X screens that are not 24 bits deep: a 16-bit screen (5-6-5, as VNC
and framebuffer servers and small boards run), a 30-bit one (10-10-10, as
10-bit monitors run), and a DirectColor screen that offers 24-bit true
colour beside its own visual. Both pictures, each channel of every pixel
the PC's colour at the screen's own bits, within a step (a blend within a
step and the usual tolerance), in full screen and in the 640 x 480 window.
Where there is no true colour at all (PseudoColor, GrayScale) or no RENDER,
one line says which."""
import os
import select
import signal
import time
import unittest

from harness import oracle, show_process, timing, x11


def bare_environment(**variables):
    """The tests' environment without any display, plus `variables`."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY", "DIAPORAMA_SCREEN", "XAUTHORITY")}
    environment.update(variables)
    return environment


class Depths(show_process.ShowTestCase):

    size = (1280, 960)
    # Alt+Enter's window, in the middle of the screen (the root around it
    # is the server's: a DirectColor screen's black is not 0).
    window = (320, 240, 640, 480)

    def server(self, depth, arguments):
        server = x11.XServer(*self.size, depth=depth, arguments=arguments)
        self.addCleanup(server.close)
        return server

    def test_both_pictures_at_the_screens_bits(self):
        cases = [
            ("16 bits, 5-6-5", 16, ()),
            ("30 bits, 10-10-10", 30, ()),
            ("a DirectColor screen with 24-bit true colour beside it", 24, ("-cc", "5")),
        ]
        for label, depth, arguments in cases:
            with self.subTest(label):
                server = self.server(depth, arguments)
                show = x11.Show(server, self.folder())
                self.addCleanup(show.__exit__, None, None, None)
                show.wait_for(server.expect(self.pcx))
                server.press("Alt_L", "Return")
                show.wait_for(server.expect_in_window(self.pcx, self.window))
                server.press("Alt_L", "Return")
                show.wait_for(server.expect(self.pcx))
                server.type("space")
                show.wait_for(server.expect(self.bmp))
                server.type("space")
                status, stdout, stderr = show.finish()
                self.assertEqual((stdout, status), (oracle.SIGNATURE, 0), f"standard error: {stderr!r}")

    # Xvfb's 8-bit GrayScale screen also offers a 32-bit true-colour visual
    # for Composite, which the show would take: without Composite, none.
    refusals = [
        ("PseudoColor", 8, (), "l'écran X n'est pas en couleurs vraies (PseudoColor, 8 bits)"),
        ("GrayScale", 8, ("-cc", "1", "-extension", "Composite"),
         "l'écran X n'est pas en couleurs vraies (GrayScale, 8 bits)"),
        ("no RENDER", 24, ("-extension", "RENDER"), "le serveur X n'a pas l'extension RENDER"),
    ]

    def test_one_line_that_says_which(self):
        folder = self.folder()
        for label, depth, arguments, reason in self.refusals:
            for forced in ({}, {"DIAPORAMA_SCREEN": "x11"}):
                with self.subTest(label, environment=forced):
                    server = self.server(depth, arguments)
                    environment = bare_environment(DISPLAY=server.name, **forced)
                    with show_process.Show(None, folder, environment=environment) as show:
                        status, stdout, stderr = show.finish()
                    self.assertEqual((status, stdout), (1, b""))
                    self.assertEqual(stderr, f"diaporama: {reason}\n".encode())

    def test_the_terminal_next(self):
        # Where the show was started from a terminal, it goes on there.
        folder = self.folder()
        for label, depth, arguments, _ in self.refusals:
            with self.subTest(label):
                server = self.server(depth, arguments)
                environment = bare_environment(DISPLAY=server.name, TERM="xterm-256color")
                with show_process.Show(None, folder, console=True, environment=environment) as show:
                    output = b""
                    deadline = time.monotonic() + timing.PATIENCE
                    while b"\033[?1049h" not in output:  # the terminal's alternate screen
                        self.assertTrue(show.running(), "the show ended instead of going on in the terminal")
                        self.assertLess(time.monotonic(), deadline, f"nothing in the terminal: {output[-200:]!r}")
                        if select.select([show.terminal], [], [], 0.05)[0]:
                            output += os.read(show.terminal, 65536)
                    show.signal(signal.SIGTERM)
                    deadline = time.monotonic() + timing.ENDING
                    while show.running() and time.monotonic() < deadline:
                        if select.select([show.terminal], [], [], 0.05)[0]:
                            os.read(show.terminal, 65536)
                    status, _, stderr = show.finish()
                self.assertEqual((status, stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
