"""Without a graphical display, the show in the terminal it was started
from: both pictures in their colours, keys as in the window, the message or
signature on the main screen, and the terminal as it was afterwards."""
import time
import unittest

from harness import terminal_oracle, timing, tmux
from harness.oracle import BMP, PCX_MISSING


class InTheTerminal(tmux.TmuxTestCase):

    def test_both_pictures_then_signature(self):
        show = self.show()
        show.wait_for(self.expect(self.pcx, show))
        self.assertEqual(show.pane_state(), (True, False), "alternate screen, cursor hidden")
        show.keys("Space")
        show.wait_for(self.expect(self.bmp, show))
        show.keys("Enter")
        self.assertSignatureOnTop(self.assertGivenBack(show))

    def test_keys_as_in_the_window(self):
        # (what send-keys types, whether it ends both waits: keys that give
        # DOS two characters leave the second for the second wait)
        cases = [("Escape", False), ("C-c", False), ("C-z", False), ("BSpace", False), ("é", False),
                 ("Up", True), ("Home", True), ("DC", True), ("F1", True), ("F12", True),
                 ("C-Left", True), ("M-x", True)]
        for key, ends_both in cases:
            with self.subTest(key=key):
                show = self.show()
                show.wait_for(self.expect(self.pcx, show))
                show.keys(key)
                if not ends_both:
                    show.wait_for(self.expect(self.bmp, show))
                    show.keys("Space")
                self.assertSignatureOnTop(self.assertGivenBack(show))

    def test_redrawn_when_resized(self):
        show = self.show()
        show.wait_for(self.expect(self.pcx, show))
        for columns, rows in ((100, 60), (200, 40), (81, 27)):
            with self.subTest(size=(columns, rows)):
                show.resize(columns, rows)
                show.wait_for(self.expect(self.pcx, show))
        show.keys("Space")
        show.wait_for(self.expect(self.bmp, show))
        show.keys("Space")
        self.assertSignatureOnTop(self.assertGivenBack(show))

    def test_missing_picture_message_on_main_screen(self):
        show = self.show(self.folder({BMP: BMP}))
        text = self.assertGivenBack(show)
        self.assertEqual(text.strip(), PCX_MISSING.decode())

    def test_fewer_colours(self):
        # Where the terminal has no 24-bit colour: 240 colours of the 256
        # (leaving out the 16 that users may change), or the 16 alone.
        for settings, indices in (({"COLORTERM": None}, range(16, 256)),
                                  ({"COLORTERM": None, "TERM": "linux"}, range(16))):
            with self.subTest(**{k: str(v) for k, v in settings.items()}):
                show = self.show(settings=settings)
                x0, y0, width, height = terminal_oracle.cell_area(*show.size)
                deadline = time.monotonic() + timing.PATIENCE
                while True:
                    screen = tmux.parse_screen(show.capture())
                    cells = [screen[r][c] for r in range(y0, y0 + height)
                             for c in range(x0, x0 + width)
                             if r < len(screen) and c < len(screen[r])]
                    colours = {colour for cell in cells for colour in cell.halves()}
                    if len(cells) == width * height and len(colours) > 4:
                        break
                    self.assertLess(time.monotonic(), deadline, "no picture in the pane")
                    time.sleep(0.05)
                for colour in colours:
                    self.assertEqual(colour[0], "index", colour)
                    self.assertIn(colour[1], indices)
                show.keys("Space")
                show.keys("Space")
                self.assertSignatureOnTop(self.assertGivenBack(show))

    def test_output_not_a_terminal_is_no_display(self):
        show = self.show(output_to_file=True)
        status, before, after = show.finish()
        self.assertEqual(status, 1)
        self.assertEqual(after, before)
        self.assertEqual(show.note("output", strip=False), b"")
        errors = show.note("errors", strip=False)
        self.assertEqual(errors.count(b"\n"), 1, errors)
        self.assertEqual(show.pane_state(), (False, True))


if __name__ == "__main__":
    unittest.main()
