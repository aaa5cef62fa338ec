"""The layers' check on the house itself, and on small houses that each
break one rule: it must pass on the first and name the fault in each of
the others."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import check_layers

SOURCE = os.environ.get("SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
TABLE = "# name needs refusal\nx11 DISPLAY told\nterminal - quiet\n"


class Layers(unittest.TestCase):

    def test_the_house_keeps_its_layers(self):
        self.assertEqual(check_layers.faults_in(SOURCE), [])

    def house(self, files):
        """A small house of the given files over a sound skeleton."""
        top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, top)
        skeleton = {
            "platform/rooms/rooms.table": TABLE,
            "platform/rooms/room_module.h": '#include "platform/pc/presenter.h"\n',
            "platform/x11/CMakeLists.txt": "",
            "platform/x11/room.cpp": '#include "platform/rooms/room_module.h"\n#include "platform/xkb/keyboard.h"\n',
            "platform/terminal/CMakeLists.txt": "",
            "platform/terminal/room.cpp": '#include "platform/posix/signal_wait.h"\n'
                                          '#include "platform/tty_keys/key_decoder.h"\n',
            "platform/tty_keys/key_decoder.h": '#include "platform/pc/key_buffer.h"\n',
            "platform/pc/presenter.h": "#include <memory>\n",
            "platform/pc/interrupts.cpp": "#include <dos.h>\n",
            "platform/seam/dos.h": "#include <cstdint>\n",
            "vga/setmode.cpp": '#include <dos.h>\n#include "vga/vga.h"\n',
            "show/main.cpp": '#include <cstdio>\n#include <conio.h>\n#include "pictures/pictures.h"\n',
        }
        for path, text in {**skeleton, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
            with open(os.path.join(top, path), "w") as file:
                file.write(text)
        return top

    def test_a_sound_small_house_passes(self):
        self.assertEqual(check_layers.faults_in(self.house({})), [])

    def test_each_broken_rule_is_named(self):
        cases = [
            ("the machine climbs to its host", {"platform/pc/dac.cpp": '#include "platform/posix/signal_wait.h"\n'},
             "platform/pc/dac.cpp:1"),
            ("the machine climbs to a room", {"platform/pc/frame.h": '#include "platform/x11/window.h"\n'},
             "platform/pc/frame.h:1"),
            ("one room includes another", {"platform/x11/keys.cpp": '#include "platform/terminal/session.h"\n'},
             "platform/x11/keys.cpp:1"),
            ("a room includes the chooser", {"platform/x11/keys.cpp": '#include "platform/rooms/room_path.h"\n'},
             "platform/x11/keys.cpp:1"),
            ("the program sees the machine", {"vga/ecran.cpp": '#include "platform/pc/display_memory.h"\n'},
             "vga/ecran.cpp:1"),
            ("the program sees a system header", {"pictures/loadpcx.cpp": "#include <unistd.h>\n"},
             "pictures/loadpcx.cpp:1"),
            ("the loaders see the show", {"pictures/loadbmp.cpp": '#include "show/main.h"\n'},
             "pictures/loadbmp.cpp:1"),
            ("a room sees the program's seam", {"platform/x11/drawing.cpp": "#include <dos.h>\n"},
             "platform/x11/drawing.cpp:1"),
            ("a shared folder includes a room",
             {"platform/tty_keys/key_decoder.cpp": '#include "platform/terminal/session.h"\n'},
             "platform/tty_keys/key_decoder.cpp:1"),
            ("a shared folder climbs to the host",
             {"platform/tty_keys/key_decoder.cpp": '#include "platform/posix/signal_wait.h"\n'},
             "platform/tty_keys/key_decoder.cpp:1"),
            ("one shared folder includes the other",
             {"platform/xkb/keyboard.cpp": '#include "platform/tty_keys/key_decoder.h"\n'},
             "platform/xkb/keyboard.cpp:1"),
            ("the machine includes a shared folder",
             {"platform/pc/key_buffer.h": '#include "platform/tty_keys/key_decoder.h"\n'},
             "platform/pc/key_buffer.h:1"),
            ("a folder with no place", {"platform/drm/presenter.cpp": "\n"}, "platform/drm:"),
            ("a room of the table without its entry", {"platform/rooms/rooms.table": TABLE + "drm - quiet\n"},
             "platform/drm: a room of the table without its CMakeLists.txt"),
        ]
        for name, files, fault in cases:
            with self.subTest(name):
                faults = check_layers.faults_in(self.house(files))
                self.assertTrue(any(line.startswith(fault) for line in faults), faults)


if __name__ == "__main__":
    unittest.main()
