"""Ways the show ends early: its window closed, a signal, no display."""
import os
import shutil
import signal
import unittest

import xshow


class EndedAtWait(xshow.ServerTestCase):

    def test_ends_quietly_at_either_wait(self):
        def close_window(show):
            self.server.ask_to_close(show.window())

        def terminate(show):
            show.signal(signal.SIGTERM)

        for how in (close_window, terminate):
            for wait in ("first", "second"):
                with self.subTest(how=how.__name__, wait=wait):
                    show = self.show()
                    show.wait_for(self.server.expect(self.pcx))
                    if wait == "second":
                        self.server.type("space")
                        show.wait_for(self.server.expect(self.bmp))
                    how(show)
                    status, stdout, stderr = show.finish(timeout=1)
                    self.assertEqual(stdout, b"")
                    self.assertEqual(status, 0)


class NoDisplay(unittest.TestCase):

    def test_one_line_of_error_and_status_1(self):
        xshow.check_environment()
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        folder = xshow.picture_folder({xshow.PCX: xshow.PCX, xshow.BMP: xshow.BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        with xshow.Show(None, folder, environment=environment) as show:
            status, stdout, stderr = show.finish()
        self.assertEqual(stdout, b"")
        self.assertEqual(status, 1)
        self.assertEqual(stderr.count(b"\n"), 1, stderr)
        self.assertTrue(stderr.endswith(b"\n") and len(stderr) > 1, stderr)


if __name__ == "__main__":
    unittest.main()
