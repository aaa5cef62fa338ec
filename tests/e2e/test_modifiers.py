"""Keys that give getch() nothing: Shift, Ctrl, Alt and the locks alone
leave the picture up and the show waiting."""
import unittest

from harness import x11


class Modifiers(x11.ServerTestCase):

    def setUp(self):
        for lock in ("Num_Lock", "Caps_Lock"):
            self.server.set_lock(lock, False)
            self.addCleanup(self.server.set_lock, lock, False)

    def test_modifier_alone_is_no_keystroke(self):
        cases = [("Shift_L",), ("Shift_R",), ("Control_L",), ("Control_R",), ("Alt_L",),
                 ("Caps_Lock", "Caps_Lock"), ("Num_Lock", "Num_Lock")]
        for keys in cases:
            with self.subTest(" then ".join(keys)):
                show = self.show()
                show.wait_for(self.server.expect(self.pcx))
                for key in keys:
                    self.server.press(key)
                    show.holds(self.server.expect(self.pcx), 0.5)
                self.server.type("space")
                show.wait_for(self.server.expect(self.bmp))
                self.server.type("space")
                self.assertSignature(show)


if __name__ == "__main__":
    unittest.main()
