"""Which keys end a wait, as getch() counts them on DOS: a key typing a
character satisfies one wait, an extended key (0, then its scan code) two;
and a key typed while the show is still handing the X server its requests
ends the wait it comes in."""
import os
import time
import unittest

from harness import timing, x11


# A moment after its window is mapped, once its first picture is on the
# screen, the show looks at where the window is: GetGeometry, then
# TranslateCoordinates, both waited for.
TRANSLATE_COORDINATES = 40


class Keys(x11.ServerTestCase):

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


class HeldUpRequest(x11.ServerTestCase):
    """The show held up in the middle of writing a request to the server, as
    on a loaded machine: libxcb reads what the server sent meanwhile into
    its own queue before it finishes the write, where a wait on the
    connection does not see it."""

    def test_key_typed_as_the_show_looks_at_its_window(self):
        library = os.environ.get("HELD_REQUEST_LIBRARY", "")
        self.assertTrue(os.path.isfile(library), f"HELD_REQUEST_LIBRARY={library!r}")
        signals = self.folder({})
        report, go = os.path.join(signals, "held"), os.path.join(signals, "go")
        os.mkfifo(go)
        environment = dict(os.environ, DISPLAY=self.server.name, LD_PRELOAD=library,
                           HELD_REQUEST=str(TRANSLATE_COORDINATES), HELD_REPORT=report, HELD_GO=go)
        environment.pop("WAYLAND_DISPLAY", None)
        show = x11.Show(self.server, self.folder(), environment=environment)
        self.addCleanup(show.__exit__, None, None, None)
        deadline = time.monotonic() + timing.PATIENCE
        while not os.path.exists(report):
            self.assertTrue(show.running(), "the show ended before it looked at its window")
            self.assertLess(time.monotonic(), deadline, "the show never looked at its window")
            time.sleep(0.02)
        show.wait_for(self.server.expect(self.pcx))
        self.server.type("space")
        # The show waits for the word at the other end of the FIFO.
        while True:
            try:
                going = os.open(go, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:  # ENXIO: not open at the show's end yet
                self.assertLess(time.monotonic(), deadline, "the show never waited for the word")
                time.sleep(0.02)
        os.write(going, b"g")
        os.close(going)
        show.wait_for(self.server.expect(self.bmp))
        self.server.type("space")
        self.assertSignature(show)


if __name__ == "__main__":
    unittest.main()
