"""Which keys end a wait under Wine, as getch() counts them on DOS, from the
scan codes and the text that Windows gives: a key typing a character
satisfies one wait, an extended key (0, then its scan code) two; modifiers
and locks alone give nothing; keys typed ahead wait their turn. The cases
are the X11 window's."""
import unittest

from harness import wine


class Keys(wine.WineTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Characters that the US keyboard of the X server lacks: one in code
        # page 437, one not.
        cls.server.add_key("é")
        cls.server.add_key("€")

    def setUp(self):
        for lock in ("Num_Lock", "Caps_Lock"):
            self.server.set_lock(lock, False)
            self.addCleanup(self.server.set_lock, lock, False)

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
        cases = [("Right",), ("Up",), ("Home",), ("Delete",), ("F1",), ("F10",), ("F12",),
                 ("KP_4",), ("Shift_L", "Tab"), ("Alt_L", "a"), ("Control_L", "Left")]
        for keys in cases:
            with self.subTest(" + ".join(keys)):
                show = self.start()
                self.server.press(*keys)
                self.assertSignature(show)

    def test_modifier_alone_is_no_keystroke(self):
        cases = [("Shift_L",), ("Shift_R",), ("Control_L",), ("Control_R",), ("Alt_L",),
                 ("Caps_Lock", "Caps_Lock"), ("Num_Lock", "Num_Lock")]
        for keys in cases:
            with self.subTest(" then ".join(keys)):
                show = self.start()
                for key in keys:
                    self.server.press(key)
                    show.holds(self.server.expect(self.pcx), 0.5)
                self.server.type("space")
                show.wait_for(self.server.expect(self.bmp))
                self.server.type("space")
                self.assertSignature(show)

    def test_keys_typed_ahead_wait_their_turn(self):
        show = self.start()
        self.server.type("a", "b")
        self.assertSignature(show)


if __name__ == "__main__":
    unittest.main()
