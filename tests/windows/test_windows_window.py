"""The Windows program's window under Wine: Alt+Enter to a 640 x 480 window
with its title bar under a window manager (openbox), the picture exact in
it, and back to full screen; the window's close (WM_CLOSE, from the X
window's close or from taskkill) ending the show quietly with status 0; and,
started without a console as Explorer starts it, the text screen at the
end in a window of its own: the PC's 80 x 25 cells, until a key or its
close."""
import subprocess
import time
import unittest

from harness import show_process, timing, wine
from harness.oracle import BMP, PCX, PCX_MISSING, SIGNATURE

GREY = (0xAA, 0xAA, 0xAA)


class UnderOpenbox(wine.WineTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        environment = dict(cls.prefix.environment)
        cls.manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       preexec_fn=show_process.end_with_parent)
        cls.addClassCleanup(cls.stop_manager)
        display, root = cls.server.display, cls.server.root
        check = display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + timing.PATIENCE
        while root.get_full_property(check, 0) is None:
            if time.monotonic() > deadline:
                raise RuntimeError("openbox did not start")
            time.sleep(0.05)

    @classmethod
    def stop_manager(cls):
        cls.manager.kill()
        cls.manager.wait()

    def frame_of(self, window):
        """The window manager's frame around `window`: its top-level parent."""
        frame = window
        while frame.query_tree().parent.id != self.server.root.id:
            frame = frame.query_tree().parent
        return frame

    def test_alt_enter_to_a_window_with_its_title_bar_and_back(self):
        server = self.server
        full = server.expect(self.pcx)
        show = self.show()
        show.wait_for(full)
        server.press("Alt_L", "Return")
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            window = show.window()
            geometry = server.window_geometry(window)
            if geometry[2:] == (640, 480):
                break
            self.assertLess(time.monotonic(), deadline, f"the window is {geometry}, not 640 x 480")
            time.sleep(0.05)
        frame = server.window_geometry(self.frame_of(window))
        # The title bar above the picture, inside the frame.
        self.assertGreater(geometry[1] - frame[1], 10, f"the frame {frame} around {geometry} has no title bar")
        show.wait_for(server.expect_in_window(self.pcx, geometry))
        server.press("Alt_L", "Return")
        show.wait_for(full)
        self.assertEqual(server.window_geometry(show.window()), (0, 0, *server.size))
        server.type("space")
        show.wait_for(server.expect(self.bmp))
        server.type("space")
        self.assertSignature(show)


class Closing(wine.WineTestCase):

    def test_the_window_closed_ends_the_show_quietly(self):
        for picture in (PCX, BMP):
            with self.subTest(at=picture):
                show = self.show()
                show.wait_for(self.server.expect(self.pcx))
                if picture == BMP:
                    self.server.type("space")
                    show.wait_for(self.server.expect(self.bmp))
                self.server.ask_to_close(show.window())
                status, stdout, _ = show.finish()
                self.assertEqual((stdout, status), (b"", 0))

    def test_taskkill_ends_the_show_quietly(self):
        show = self.show()
        show.wait_for(self.server.expect(self.pcx))
        self.assertEqual(self.prefix.run("taskkill", "/im", "diaporama.exe"), 0)
        status, stdout, _ = show.finish()
        self.assertEqual((stdout, status), (b"", 0))


class TextWindow(wine.WineTestCase):
    """Started with no standard handles nor console: the text at the end in
    a window of 80 x 25 cells, light grey on black."""

    def text_window(self, show):
        """The text window's place, once it shows some text."""
        deadline = time.monotonic() + timing.PATIENCE
        while True:
            windows = self.server.windows_named("diaporama")
            if len(windows) == 1:
                geometry = self.server.window_geometry(windows[0])
                if geometry[2:] != self.server.size:
                    x, y, width, height = geometry
                    shot = self.server.screenshot().crop((x, y, x + width, y + height))
                    if shot.getbbox() is not None:
                        return windows[0], geometry, shot
            self.assertTrue(show.running(), "the show ended without its text window")
            self.assertLess(time.monotonic(), deadline, "no text window came")
            time.sleep(0.05)

    def assertText(self, shot, lines):
        """Each of `lines` in its row of cells, from the first column to its
        own last, in light grey; the other rows blank."""
        width, height = shot.size
        self.assertEqual((width % 80, height % 25), (0, 0), f"{shot.size} is no grid of 80 x 25 cells")
        cell_width, cell_height = width // 80, height // 25
        for row in range(25):
            band = shot.crop((0, row * cell_height, width, (row + 1) * cell_height))
            box = band.getbbox()
            text = lines[row] if row < len(lines) else ""
            with self.subTest(row=row, text=text):
                if not text:
                    self.assertIsNone(box)
                    continue
                self.assertIsNotNone(box)
                self.assertLess(box[0], cell_width)
                self.assertGreaterEqual(box[2], (len(text) - 1) * cell_width)
                self.assertLessEqual(box[2], len(text) * cell_width)
                self.assertEqual(tuple(channel[1] for channel in band.convert("RGB").getextrema()), GREY)

    def test_signature_in_the_text_window_until_a_key(self):
        show = self.show(handles=False)
        show.wait_for(self.server.expect(self.pcx))
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        self.server.type("space")
        _, _, shot = self.text_window(show)
        self.assertText(shot, SIGNATURE.decode().split("\n"))
        self.server.type("space")
        status, stdout, _ = show.finish()
        self.assertEqual(status, 0)

    def test_message_in_the_text_window_until_its_close(self):
        show = self.show(self.folder({PCX: None, BMP: BMP}), handles=False)
        window, _, shot = self.text_window(show)
        self.assertText(shot, [PCX_MISSING.decode()])
        self.server.ask_to_close(window)
        status, _, _ = show.finish()
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
