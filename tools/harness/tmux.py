"""The show in a terminal: a tmux server of its own, with no graphical
display, the program in one of its panes, keys sent with send-keys and the
pane read back with capture-pane, colours and all: what the cells show is
the terminal oracle's.
"""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from harness import show_process
from harness.oracle import SIGNATURE
from harness.terminal_oracle import FULL_BLOCK, LOWER_HALF, UPPER_HALF, TerminalExpectation
from harness.timing import ENDING, PATIENCE

class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char, fg, bg):
        self.char, self.fg, self.bg = char, fg, bg

    def halves(self):
        """The colours of the cell's upper and lower halves; None where the
        terminal's default colour shows."""
        if self.char == UPPER_HALF:
            return self.fg, self.bg
        if self.char == LOWER_HALF:
            return self.bg, self.fg
        if self.char == FULL_BLOCK:
            return self.fg, self.fg
        return self.bg, self.bg


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b[^\[]|\x1b\[[0-9;?]*[A-Za-ln-z]")


# The 16 colours as tmux's capture gives them back: their numbers.
def _colour(params, i):
    """The colour that SGR parameters from `i` on set (38/48 already
    read): ('rgb', r, g, b) or ('index', n); and where the next starts."""
    if params[i] == 2:
        return ("rgb", params[i + 1], params[i + 2], params[i + 3]), i + 4
    return ("index", params[i + 1]), i + 2


def parse_screen(text):
    """capture-pane -e -p -N output: a list of rows, each a list of Cells.
    Colours are ('rgb', r, g, b), ('index', n) or None (the default)."""
    rows = []
    fg = bg = None
    for line in text.split("\n"):
        cells = []
        position = 0
        while position < len(line):
            match = _SGR.match(line, position)
            if match:
                params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))] or [0]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg = bg = None
                        i += 1
                    elif p == 38:
                        fg, i = _colour(params, i + 1)
                    elif p == 48:
                        bg, i = _colour(params, i + 1)
                    elif p == 39:
                        fg, i = None, i + 1
                    elif p == 49:
                        bg, i = None, i + 1
                    elif 30 <= p <= 37:
                        fg, i = ("index", p - 30), i + 1
                    elif 40 <= p <= 47:
                        bg, i = ("index", p - 40), i + 1
                    elif 90 <= p <= 97:
                        fg, i = ("index", p - 90 + 8), i + 1
                    elif 100 <= p <= 107:
                        bg, i = ("index", p - 100 + 8), i + 1
                    else:
                        i += 1
                position = match.end()
                continue
            other = _OTHER_ESCAPE.match(line, position)
            if other:
                position = other.end()
                continue
            cells.append(Cell(line[position], fg, bg))
            position += 1
        rows.append(cells)
    return rows


class Tmux:
    """A tmux server of its own, its socket in a folder of its own."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="diaporama-tmux-")
        self.socket = os.path.join(self.folder, "socket")

    def run(self, *args, check=True):
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def close(self):
        self.run("kill-server", check=False)
        shutil.rmtree(self.folder, True)


class TerminalShow:
    """The program in a tmux pane of `columns` by `rows`, in `folder`, with
    no graphical display and the environment `settings` on top. The pane's
    shell notes the terminal's settings before and after, and the status."""

    def __init__(self, tmux, folder, columns=160, rows=50, settings=None, output_to_file=False,
                 errors_to_file=False, wrapper=""):
        self.tmux = tmux
        self.folder = folder
        self.notes = tempfile.mkdtemp(prefix="diaporama-notes-", dir=tmux.folder)
        environment = {"TERM": "tmux-256color", "COLORTERM": "truecolor", "LC_ALL": "C.UTF-8"}
        environment.update(settings or {})
        removed = ["DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"]
        removed += [name for name, value in environment.items() if value is None]
        arguments = " ".join([f"-u {name}" for name in removed] +
                             [f"{name}={value}" for name, value in environment.items()
                              if value is not None])
        redirection = (f" > {self.notes}/output 2> {self.notes}/errors" if output_to_file
                       else f" 2> {self.notes}/errors" if errors_to_file else "")
        script = (f"stty -g > {self.notes}/before; "
                  f"{wrapper}env {arguments} {show_process.PROGRAM}{redirection}; "
                  f"echo $? > {self.notes}/status.new; stty -g > {self.notes}/after; "
                  f"mv {self.notes}/status.new {self.notes}/status; exec sleep 600")
        self.size = (columns, rows)
        self.pane = tmux.run("new-window", "-d", "-P", "-F", "#{pane_id}", "-c", folder,
                             "sh", "-c", script).strip()
        tmux.run("resize-window", "-t", self.pane, "-x", str(columns), "-y", str(rows))
        self.shell = int(tmux.run("display-message", "-p", "-t", self.pane, "#{pane_pid}").strip())

    def program(self, timeout=PATIENCE):
        """The program's process id, once it runs."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if (program := show_process.program_of(self.shell)) is not None:
                return program
            if self.ended():
                raise AssertionError(f"the show ended already: {self.text()!r}")
            time.sleep(0.02)
        raise AssertionError("the show did not start")

    def capture(self):
        return self.tmux.run("capture-pane", "-p", "-e", "-N", "-t", self.pane)

    def tty(self):
        """The pane's terminal device."""
        return self.tmux.run("display-message", "-p", "-t", self.pane, "#{pane_tty}").strip()

    def text(self):
        return self.tmux.run("capture-pane", "-p", "-t", self.pane)

    def pane_state(self):
        """Whether the pane is on its alternate screen, and shows a cursor."""
        alternate, cursor = self.tmux.run(
            "display-message", "-p", "-t", self.pane, "#{alternate_on} #{cursor_flag}").split()
        return alternate == "1", cursor == "1"

    def keys(self, *names):
        self.tmux.run("send-keys", "-t", self.pane, *names)

    def resize(self, columns, rows):
        self.tmux.run("resize-window", "-t", self.pane, "-x", str(columns), "-y", str(rows))
        self.size = (columns, rows)

    def ended(self):
        return os.path.exists(os.path.join(self.notes, "status"))

    def finish(self, timeout=ENDING):
        """(status, terminal settings before, after), once the show ended."""
        deadline = time.monotonic() + timeout
        while not self.ended():
            if time.monotonic() > deadline:
                raise AssertionError(f"the show still runs {timeout} s later")
            time.sleep(0.02)

        return int(self.note("status")), self.note("before"), self.note("after")

    def note(self, name, strip=True):
        with open(os.path.join(self.notes, name), "rb") as f:
            content = f.read()
        return content.decode().strip() if strip else content

    def wait_for(self, expectation, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while True:
            problems = expectation.differences(parse_screen(self.capture()))
            if not problems:
                return
            if self.ended():
                raise AssertionError(f"the show ended while waiting for {expectation.label}: "
                                     f"{self.text()!r}")
            if time.monotonic() > deadline:
                raise AssertionError(f"after {timeout} s the pane does not show "
                                     f"{expectation.label}:\n" + "\n".join(problems))
            time.sleep(0.05)

    def main_screen_text(self, timeout=PATIENCE):
        """The pane's text, once it is back on its main screen."""
        deadline = time.monotonic() + timeout
        while self.pane_state()[0]:
            if time.monotonic() > deadline:
                raise AssertionError("the pane stays on its alternate screen")
            time.sleep(0.02)
        return self.text()


class TmuxTestCase(show_process.ShowTestCase):
    """Tests sharing one tmux server, each show in a window of its own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmux = Tmux()
        cls.addClassCleanup(cls.tmux.close)
        # A session that outlives every show's window.
        cls.tmux.run("new-session", "-d", "-x", "160", "-y", "50", "sleep 3600")
        cls.tmux.run("set-option", "-g", "remain-on-exit", "on")
        cls.tmux.run("set-option", "-g", "escape-time", "0")

    def show(self, folder=None, **options):
        show = TerminalShow(self.tmux, self.folder() if folder is None else folder, **options)
        self.addCleanup(self._stop, show)
        return show

    def _stop(self, show):
        for child in show_process.children(show.shell):
            try:
                os.kill(child, signal.SIGKILL)
            except OSError:
                pass
        self.tmux.run("kill-pane", "-t", show.pane, check=False)

    def expect(self, picture, show):
        return TerminalExpectation(picture, *show.size)

    def assertGivenBack(self, show, status=0):
        """The show ended with `status`, the terminal's settings as before,
        the main screen back with a cursor on it; gives the pane's text."""
        ended, before, after = show.finish()
        self.assertEqual(ended, status)
        self.assertEqual(after, before, "the terminal's settings changed")
        text = show.main_screen_text()
        self.assertEqual(show.pane_state(), (False, True))
        return text

    def assertSignatureOnTop(self, text):
        lines = text.rstrip("\n").split("\n")
        self.assertEqual("\n".join(lines[:3]), SIGNATURE.decode())
        self.assertEqual("".join(lines[3:]).strip(), "")
