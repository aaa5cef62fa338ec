"""The show on the Linux console of a virtual machine, as a user meets it
there: the program started on tty1 with no graphical display, the card
driven through the kernel's mode setting, keys typed on the machine's
keyboard, the display read back and compared with what the picture files
say, the console's text read from /dev/vcs1.

Each class is one machine, booted once; CTest runs them side by side.
"""
import unittest

from harness import console_vm as vm
from harness.console_vm import BMP, PCX, SIGNATURE


class Machine(unittest.TestCase):
    """A test case with its machine: `device` at `size`, the device's own
    modules unless `modules` says otherwise."""

    device = "bochs"
    size = (1280, 960)
    modules = None
    pictures = None

    def setUp(self):
        self.machine = vm.Machine(self.device, self.size, self.modules, self.pictures)
        self.addCleanup(self.machine.close)

    def assertEnded(self, status, first_rows):
        """The show ended with `status`, the console back in text mode on
        the display, its text `first_rows` and nothing else."""
        self.assertEqual(self.machine.show_status(), status, self.machine.transcript())
        text = self.machine.text_after_show()
        self.assertEqual([row for row in text if row], first_rows, text)

    def assertTerminalRoom(self):
        """The terminal room shows the first picture on tty1: rows of half
        blocks, libchafa's, across most of the console."""
        def drawn():
            rows = self.machine.console_text()
            return sum(1 for row in rows if row.count("\u2584") + row.count("\u2580") > len(row) // 2) > 20
        self.machine.wait_until(drawn, "the terminal room's picture on tty1")


# ---------------------------------------------------------------- screens

class Screens:
    """The two pictures, each exact at every screen pixel's centre and
    sharp-scaled across the display's largest 4:3 area, black around it;
    then the signature on the console."""

    def test_pictures_then_signature(self):
        self.machine.start_show()
        self.machine.wait_picture(PCX)
        self.machine.key("spc")
        self.machine.wait_picture(BMP)
        self.machine.key("spc")
        self.assertEnded(0, SIGNATURE)


SCREENS = [("bochs", (1280, 960)), ("bochs", (1920, 1080)), ("virtio", (1280, 960)), ("virtio", (1920, 1080))]


# ---------------------------------------------------------------- switches

class Switches:
    """A switch to tty2 gives the card back to its console, whose text is
    on the display; the way back draws the picture again, exactly."""

    def test_switch_away_and_back_at_each_picture(self):
        self.machine.start_show()
        for picture in (PCX, BMP):
            with self.subTest(picture):
                self.machine.wait_picture(picture)
                self.machine.key("alt-f2")
                self.machine.write_mark(2)
                self.machine.wait_mark(2)
                self.machine.key("alt-f1")
                self.machine.wait_picture(picture)
                self.machine.key("spc")
        self.assertEnded(0, SIGNATURE)


SWITCHES = [("bochs", (1280, 960)), ("virtio", (1920, 1080))]


# ---------------------------------------------------------------- ways out

class Signals(Machine):

    def test_signals_at_a_wait(self):
        # The ending signals end the show quietly, status 0; the crashes
        # end it as the signal does, once the console is back.
        cases = [("TERM", 0), ("INT", 0), ("HUP", 0), ("SEGV", 128 + 11), ("ABRT", 128 + 6)]
        for name, status in cases:
            with self.subTest(name):
                self.machine.start_show()
                self.machine.wait_picture(PCX)
                self.machine.signal_show(name)
                self.assertEqual(self.machine.show_status(), status, self.machine.transcript())
                text = self.machine.text_after_show()
                self.assertNotIn("diaporama", "\n".join(text))


class Stop(Machine):

    def test_stop_and_continue(self):
        # SIGTSTP (kill, or job control): the console is given back while
        # the show is stopped, and taken again once it is in the
        # foreground.
        self.machine.start_show()
        self.machine.wait_picture(PCX)
        self.machine.signal_show("TSTP")
        self.assertEqual(self.machine.show_status(), "stopped")
        self.machine.write_mark()
        self.machine.wait_mark()
        self.machine.check("touch /run/fg")
        self.machine.wait_picture(PCX)
        self.machine.key("spc")
        self.machine.wait_picture(BMP)
        self.machine.key("spc")
        self.assertEnded(0, SIGNATURE)


class MissingFirst(Machine):
    pictures = {BMP: BMP}

    def test_message_on_the_console(self):
        self.machine.start_show()
        self.assertEnded(0, ["ERREUR: incapable de charger babylon5.pcx!"])


class MissingSecond(Machine):
    pictures = {PCX: PCX}

    def test_message_on_the_console(self):
        self.machine.start_show()
        self.machine.wait_picture(PCX)
        self.machine.key("spc")
        self.assertEnded(0, ["ERREUR: incapable de charger nuages.bmp!"])


# ------------------------------------------------------- users and refusals

class User(Machine):
    """A user of the video group, which may open the card: the show is
    theirs as it is root's."""

    def test_pictures_as_a_user(self):
        self.machine.check("chgrp video /dev/dri/card0 && chmod 660 /dev/dri/card0")
        self.machine.start_show(user="user")
        self.machine.wait_picture(PCX)
        self.machine.key("spc")
        self.machine.wait_picture(BMP)
        self.machine.key("spc")
        self.assertEnded(0, SIGNATURE)


class Refusals:
    """Where the console room cannot have the card, the show goes on to the
    terminal room, as without it; asked for by name, the console room says
    why in one line and the show ends with status 1."""

    setup = ""
    reason = ""
    user = None
    environment = ()

    def test_terminal_room_then_one_line(self):
        if self.setup:
            self.machine.check(self.setup)
        self.machine.start_show(self.environment, user=self.user)
        self.assertTerminalRoom()
        self.machine.key("spc")
        self.machine.key("spc")
        self.assertEnded(0, SIGNATURE)
        self.machine.start_show([*self.environment, "DIAPORAMA_SCREEN=drm"], user=self.user)
        self.assertEqual(self.machine.show_status(), 1, self.machine.transcript())
        text = [row for row in self.machine.text_after_show() if row]
        self.assertEqual(len(text), 1, text)
        self.assertTrue(text[0].startswith("diaporama: "), text)
        self.assertIn(self.reason, text[0])


REFUSALS = {
    # No DRM driver: the VGA's text mode, and no card at all.
    "NoDriver": {"modules": [], "reason": "/dev/dri"},
    # Another program holds the card: it is not taken from it.
    "Held": {"setup": "sleep 100000 3<>/dev/dri/card0 &", "reason": "autre programme"},
    # A user that may not open the card.
    "UserWithoutCard": {"user": "user", "reason": "Permission denied"},
    # A graphical display named, whose rooms come first (here it does not
    # answer): the console is its own.
    "DisplayNamed": {"environment": ("DISPLAY=:9",), "reason": "DISPLAY"},
}


def _cases():
    made = {}
    for device, (width, height) in SCREENS:
        made[f"Screens_{device}_{width}x{height}"] = (Screens, {"device": device, "size": (width, height)})
    for device, (width, height) in SWITCHES:
        made[f"Switches_{device}_{width}x{height}"] = (Switches, {"device": device, "size": (width, height)})
    for name, settings in REFUSALS.items():
        made[f"Refusals_{name}"] = (Refusals, settings)
    for name, (kind, settings) in made.items():
        globals()[name] = type(name, (kind, Machine), dict(settings))


_cases()

if __name__ == "__main__":
    unittest.main()
