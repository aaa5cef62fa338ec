"""Which keys end a wait, as getch() counts them on DOS: a key typing a
character satisfies one wait, an extended key (0, then its scan code) two."""
import unittest

import xshow


class Keys(xshow.ServerTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Characters that the US keyboard of the X server lacks: one in code
        # page 437, one not; in UTF-8 each takes more than one byte.
        cls.server.add_key("é")
        cls.server.add_key("€")
        cls.server.add_keysym("dead_acute")

    def setUp(self):
        self.server.set_lock("Num_Lock", False)
        self.server.set_lock("Caps_Lock", False)
        self.addCleanup(self.server.set_lock, "Num_Lock", False)
        self.addCleanup(self.server.set_lock, "Caps_Lock", False)

    def start(self):
        show = self.show()
        show.wait_for(self.server.expect(self.pcx))
        return show

    def test_one_character_satisfies_one_wait(self):
        # The keypad's 4 with Num Lock on, which it was already when the show
        # began.
        cases = [("space",), ("a",), ("Shift_L", "a"), ("Return",), ("Escape",), ("Tab",),
                 ("BackSpace",), ("Control_L", "a"), ("é",), ("€",), ("Num_Lock", "KP_4")]
        for keys in cases:
            with self.subTest(" + ".join(keys)):
                num_lock = keys[0] == "Num_Lock"
                self.server.set_lock("Num_Lock", num_lock)
                show = self.start()
                self.server.press(*keys[num_lock:])
                show.wait_for(self.server.expect(self.bmp))
                show.holds(self.server.expect(self.bmp), 0.3)
                self.server.type("space")
                self.assertSignature(show)

    def test_extended_key_satisfies_both_waits(self):
        # The keypad's 4 is its Left arrow while Num Lock is off.
        cases = [("Right",), ("Up",), ("Home",), ("Delete",), ("F1",), ("F12",),
                 ("KP_4",), ("Shift_L", "Tab"), ("Alt_L", "a"), ("Control_L", "Left")]
        for keys in cases:
            with self.subTest(" + ".join(keys)):
                show = self.start()
                self.server.press(*keys)
                self.assertSignature(show)

    def test_dead_key_waits_for_the_next_key(self):
        # A dead key types nothing by itself; with the letter after it, the
        # pair is one keystroke (the show starts Xlib with no Compose table,
        # so the letter comes bare).
        show = self.start()
        self.server.press("dead_acute")
        show.holds(self.server.expect(self.pcx), 0.5)
        self.server.press("e")
        show.wait_for(self.server.expect(self.bmp))
        show.holds(self.server.expect(self.bmp), 0.3)
        self.server.type("space")
        self.assertSignature(show)

    def test_keys_typed_ahead_wait_their_turn(self):
        show = self.start()
        self.server.type("a", "b")
        self.assertSignature(show)


if __name__ == "__main__":
    unittest.main()
