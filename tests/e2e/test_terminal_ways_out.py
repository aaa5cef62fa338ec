"""The show in a terminal, tried as a user and a hostile environment would:
every signal, a storm of them, a stop by job control and the way back,
pictures that cannot be read yet, a terminal that fails under the show,
one that tells a pixel size that cannot be right, and GNU screen. The
terminal's state (its settings, the alternate screen, the cursor) is read
back before, during and after each."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from harness import oracle, pseudo_terminal, show_process, terminal_oracle, timing, tmux
from harness.oracle import BMP, PCX


def raw(settings):
    """The terminal reads keys as they come, without echo."""
    lflag = settings[3]
    return not lflag & (termios.ECHO | termios.ICANON)


def terminal_settings(device):
    fd = os.open(device, os.O_RDONLY | os.O_NOCTTY)
    try:
        return termios.tcgetattr(fd)
    finally:
        os.close(fd)


def process_state(program):
    """R, S, T, Z (ended, its parent not told yet)...; None once it is
    gone."""
    try:
        with open(f"/proc/{program}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None


def eventually(condition, what, timeout=timing.PATIENCE):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"after {timeout} s: not {what}")
        time.sleep(0.02)


class WaysOut(tmux.TmuxTestCase):

    def fifo_folder(self):
        """A folder whose first picture is a FIFO that no one writes."""
        folder = self.folder({BMP: BMP})
        os.mkfifo(os.path.join(folder, PCX))
        return folder

    def waiting_on_the_fifo(self, show):
        """The show in graphics mode, held by the FIFO; its process id."""
        program = show.program()
        eventually(lambda: show.pane_state() == (True, False), "on the alternate screen")
        time.sleep(0.2)
        self.assertFalse(show.ended(), show.text())
        return program

    def test_every_signal(self):
        # (signal, status): those that ask the show to end end it quietly,
        # as the window's closing does; every other that would end the
        # process still does, with the terminal given back first.
        ending = [(signal.SIGTERM, 0), (signal.SIGHUP, 0), (signal.SIGINT, 0)]
        fatal = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE,
                 signal.SIGVTALRM, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGPROF, signal.SIGIO,
                 signal.SIGPWR, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX,
                 signal.SIGSEGV, signal.SIGABRT, signal.SIGQUIT]
        cases = ending + [(number, 128 + number) for number in fatal]
        for number, status in cases:
            with self.subTest(signal=signal.Signals(number).name):
                show = self.show()
                show.wait_for(self.expect(self.pcx, show))
                os.kill(show.program(), number)
                text = self.assertGivenBack(show, status)
                if status == 0:
                    self.assertEqual(text.strip(), "")

    def test_not_the_controlling_terminal(self):
        # In a session of its own, the show's terminal is someone else's:
        # the shell's in the pane still reads it. The show leaves it alone.
        show = self.show(wrapper="setsid -w ", errors_to_file=True)
        self.assertEqual(self.assertGivenBack(show, 1).strip(), "")
        errors = show.note("errors", strip=False)
        self.assertEqual(errors.count(b"\n"), 1, errors)
        self.assertTrue(errors.startswith(b"diaporama: "), errors)

    def test_a_stack_too_small(self):
        # The loaders keep their buffer on the stack: under a small limit
        # the show says so in one line before it takes the terminal, and
        # ends with status 1. The limit for the show alone, not the shell
        # that notes the terminal's settings.
        show = self.show(wrapper="sh -c 'ulimit -s 64; exec \"$0\" \"$@\"' ", errors_to_file=True)
        self.assertEqual(self.assertGivenBack(show, 1).strip(), "")
        self.assertEqual(show.note("errors", strip=False), b"diaporama: pile trop petite (64 Kio, il en faut 256)\n")

    def storm(self, program, numbers):
        """Signals sent as fast as they go until the process is gone."""
        sent = 0
        while True:
            try:
                os.kill(program, numbers[sent % len(numbers)])
            except ProcessLookupError:
                return sent
            sent += 1

    def test_a_storm_of_ending_signals(self):
        numbers = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]
        for where in ("at a wait", "while the picture is opened"):
            with self.subTest(where=where):
                # On a busy machine the show can end before the sender has
                # sent more than one or two: every try must end quietly,
                # and one of them must have been a storm.
                for _ in range(5):
                    if where == "at a wait":
                        show = self.show()
                        show.wait_for(self.expect(self.pcx, show))
                        program = show.program()
                    else:
                        show = self.show(self.fifo_folder())
                        program = self.waiting_on_the_fifo(show)
                    sent = self.storm(program, numbers)
                    self.assertEqual(self.assertGivenBack(show).strip(), "")
                    if sent > 10:
                        break
                else:
                    self.fail("five shows ended before a dozen signals reached them")

    def test_a_picture_that_cannot_be_read_yet(self):
        # A FIFO with no writer under the first picture's name holds the
        # show as an open would, but every way out still ends it quietly.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(number).name):
                show = self.show(self.fifo_folder())
                os.kill(self.waiting_on_the_fifo(show), number)
                self.assertEqual(self.assertGivenBack(show).strip(), "")

    def test_a_fifo_gives_the_picture_its_writer_writes(self):
        folder = self.fifo_folder()
        show = self.show(folder)
        self.waiting_on_the_fifo(show)
        with open(os.path.join(folder, PCX), "wb") as fifo:
            with open(os.path.join(oracle.SAMPLES, PCX), "rb") as picture:
                fifo.write(picture.read())
        show.wait_for(self.expect(self.pcx, show))
        show.keys("Space")
        show.wait_for(self.expect(self.bmp, show))
        show.keys("Space")
        self.assertSignatureOnTop(self.assertGivenBack(show))

    def test_stopped_and_continued_without_a_shell(self):
        # SIGSTOP cannot be caught: the terminal stays as the show left it,
        # here cleared from outside. SIGCONT takes it again and redraws.
        show = self.show()
        show.wait_for(self.expect(self.pcx, show))
        program = show.program()
        os.kill(program, signal.SIGSTOP)
        eventually(lambda: process_state(program) == "T", "stopped")
        with open(show.tty(), "w") as terminal:
            terminal.write("\033[2J")
        eventually(lambda: self.expect(self.pcx, show).differences(tmux.parse_screen(show.capture())),
                   "cleared")
        os.kill(program, signal.SIGCONT)
        show.wait_for(self.expect(self.pcx, show))
        self.assertEqual(show.pane_state(), (True, False))
        self.assertTrue(raw(terminal_settings(show.tty())))
        show.keys("Space")
        show.wait_for(self.expect(self.bmp, show))
        show.keys("Space")
        self.assertSignatureOnTop(self.assertGivenBack(show))

    def test_a_terminal_that_fails_under_the_show(self):
        # No file may be open any more: the next wait's ppoll fails. The
        # show says so in one line and ends with status 1, the terminal
        # given back.
        show = self.show(errors_to_file=True)
        show.wait_for(self.expect(self.pcx, show))
        subprocess.run(["prlimit", f"--pid={show.program()}", "--nofile=0:0"], check=True)
        show.resize(150, 50)  # SIGWINCH wakes the wait, which starts again
        self.assertEqual(self.assertGivenBack(show, 1).strip(), "")
        # Built with the sanitizers, the leak check at the end cannot read
        # the process's own files either, and says so: its lines are not
        # the show's.
        errors = b"".join(line for line in show.note("errors", strip=False).splitlines(True)
                          if not re.match(rb"==\d+==", line))
        self.assertEqual(errors.count(b"\n"), 1, errors)
        self.assertTrue(errors.startswith(b"diaporama: "), errors)

    def test_bands_black_under_gnu_screen(self):
        # GNU screen erases to the terminal's own background, whatever the
        # colour set: the cells around the picture must be written black.
        show = self.show(wrapper="screen -c /dev/null -U ", settings={"COLORTERM": None})
        x0, y0, width, height = terminal_oracle.cell_area(*show.size)

        def left_band():
            screen = tmux.parse_screen(show.capture())
            rows = [screen[row] for row in range(y0, y0 + height) if row < len(screen)]
            if len(rows) < height or any(len(row) <= x0 for row in rows):
                return None
            return {row[column].bg for row in rows for column in range(x0)}

        eventually(lambda: left_band() is not None, "a picture in the pane")
        time.sleep(0.3)
        self.assertTrue(left_band() <= {("index", 0), ("index", 16), ("rgb", 0, 0, 0)},
                        left_band())
        show.keys("Space")
        show.keys("Space")
        show.finish()
        self.assertEqual(show.note("before"), show.note("after"))


SHELLS = {"bash": ["bash", "--norc", "--noprofile", "-i"], "dash": ["dash", "-i"]}


class StoppedByJobControl(tmux.TmuxTestCase):
    """The show started from an interactive shell, which stops it and
    brings it back: Ctrl-Z is a character in the show, so the stop comes
    from kill, as from another terminal."""

    def start(self, shell, background=False, tostop=False):
        """The show as a job of `shell`, in the foreground or not; with
        `tostop`, the terminal stops background jobs that write to it."""
        folder = self.folder()
        notes = tempfile.mkdtemp(prefix="diaporama-notes-", dir=self.tmux.folder)
        pane = self.tmux.run("new-window", "-d", "-P", "-F", "#{pane_id}", "-c", folder,
                             "env", "-i", f"PATH={os.environ['PATH']}", "PS1=$ ",
                             "TERM=tmux-256color", "LC_ALL=C.UTF-8", *SHELLS[shell]).strip()
        self.addCleanup(self.tmux.run, "kill-pane", "-t", pane, check=False)
        self.tmux.run("resize-window", "-t", pane, "-x", "160", "-y", "50")
        show = tmux.TerminalShow.__new__(tmux.TerminalShow)
        show.tmux, show.pane, show.notes, show.size = self.tmux, pane, notes, (160, 50)
        show.shell = int(self.tmux.run("display-message", "-p", "-t", pane, "#{pane_pid}").strip())
        eventually(lambda: show.text().strip().endswith("$"), "a prompt")
        # One job: the shell that notes the settings and the status, and
        # the show in it, stopped together.
        command = ("stty tostop; " if tostop else "") + (
                   "sh -c '"
                   f"stty -g > {notes}/before; COLORTERM=truecolor {show_process.PROGRAM}; "
                   f"echo $? > {notes}/status.new; stty -g > {notes}/after; "
                   f"mv {notes}/status.new {notes}/status'") + (" &" if background else "")
        show.keys("-l", command)
        show.keys("Enter")
        return show

    def assertEndedAsBefore(self, show):
        """The show ended with status 0, the terminal's settings as they were
        before it, the pane the shell's again."""
        status, before, after = show.finish()
        self.assertEqual((status, after), (0, before))
        self.assertEqual(show.pane_state(), (False, True))

    @staticmethod
    def program_of_job(show):
        """The show's process, under the job's sh under the pane's shell."""
        found = []

        def look():
            found[:] = [program for job in show_process.children(show.shell)
                        if (program := show_process.program_of(job)) is not None]
            return found

        eventually(look, "the show running")
        return found[0]

    def test_the_prompt_after_the_show(self):
        # The signature ends with no line end, as the PC prints it; the
        # shell's prompt starts on a line of its own all the same, as
        # COMMAND.COM's does.
        last = oracle.SIGNATURE.decode().split("\n")[-1]
        for shell in SHELLS:
            with self.subTest(shell=shell):
                show = self.start(shell)
                show.wait_for(self.expect(self.pcx, show))
                show.keys("Space")
                show.wait_for(self.expect(self.bmp, show))
                show.keys("Space")
                self.assertEndedAsBefore(show)
                eventually(lambda: show.text().rstrip().endswith("$"), "the prompt")
                lines = show.text().rstrip().split("\n")
                self.assertIn(last, lines, show.text())
                after = lines[lines.index(last) + 1:]
                self.assertTrue(after and after[0].startswith("$"), show.text())

    def test_stopped_and_brought_back(self):
        for shell in SHELLS:
            for stop in (signal.SIGTSTP, signal.SIGSTOP):
                with self.subTest(shell=shell, stop=stop.name):
                    show = self.start(shell)
                    show.wait_for(self.expect(self.pcx, show))
                    program = self.program_of_job(show)
                    if stop == signal.SIGTSTP:
                        os.kill(program, stop)  # kill -TSTP: the show stops its job
                    else:
                        os.killpg(os.getpgid(program), stop)  # the whole job, uncaught
                    if stop == signal.SIGTSTP:
                        # The terminal given back, and the shell's prompt on
                        # the main screen, with a cursor.
                        eventually(lambda: show.pane_state() == (False, True),
                                   "the main screen with a cursor")
                        eventually(lambda: show.text().rstrip().endswith("$"), "the prompt")
                        if shell == "dash":  # no line editing: the modes are the show's
                            self.assertFalse(raw(terminal_settings(show.tty())))
                    else:
                        eventually(lambda: show.text().rstrip().endswith("$"), "the prompt")
                    # After SIGSTOP the terminal is still raw: Enter is a
                    # carriage return there, and dash reads lines.
                    show.keys("-l", "fg")
                    show.keys("C-j")
                    show.wait_for(self.expect(self.pcx, show))
                    self.assertEqual(show.pane_state(), (True, False))
                    self.assertTrue(raw(terminal_settings(show.tty())))
                    show.keys("Space")
                    show.wait_for(self.expect(self.bmp, show))
                    show.keys("Space")
                    self.assertEndedAsBefore(show)

    def test_started_in_the_background(self):
        # A background job has no terminal to take: one line, status 1.
        # Where the terminal stops background writers, the line stops the
        # job; an ending signal and SIGCONT end it then, quietly.
        for shell in SHELLS:
            for tostop in (False, True):
                with self.subTest(shell=shell, tostop=tostop):
                    show = self.start(shell, background=True, tostop=tostop)
                    if tostop:
                        program = self.program_of_job(show)
                        eventually(lambda: process_state(program) == "T", "stopped")
                        os.kill(program, signal.SIGTERM)
                        os.kill(program, signal.SIGCONT)
                        eventually(lambda: process_state(program) in (None, "Z"), "ended")
                        show.keys("-l", "fg")  # for the job's sh, stopped too
                        show.keys("C-j")
                    status, before, after = show.finish()
                    self.assertEqual(status, 0 if tostop else 1)
                    if shell == "bash" and tostop:
                        # Noted while bash's line editing had the terminal,
                        # and after fg gave it back as bash keeps it for a
                        # job: neither is the show's.
                        self.assertTrue(int(after.split(":")[3], 16) & termios.ICANON, after)
                    else:
                        self.assertEqual(after, before)
                    self.assertEqual(show.pane_state(), (False, True))
                    lines = [line for line in show.text().split("\n") if "diaporama: " in line]
                    self.assertEqual(len(lines), 0 if tostop else 1, show.text())
                    for line in lines:
                        self.assertTrue(line.endswith("diaporama: en arrière-plan, le terminal n'est pas à moi"), line)

    def test_continued_in_the_background(self):
        # kill -TSTP, then bg: the show has no terminal there, and stops
        # again until fg brings it back, or until an ending signal and
        # SIGCONT end it.
        for shell in SHELLS:
            for then in ("fg", "SIGTERM"):
                with self.subTest(shell=shell, then=then):
                    show = self.start(shell)
                    show.wait_for(self.expect(self.pcx, show))
                    program = self.program_of_job(show)
                    os.kill(program, signal.SIGTSTP)
                    eventually(lambda: show.pane_state() == (False, True), "the main screen with a cursor")
                    eventually(lambda: show.text().rstrip().endswith("$"), "the prompt")
                    prompts = show.text().count("$")
                    show.keys("-l", "bg")
                    show.keys("C-j")
                    eventually(lambda: show.text().count("$") > prompts and
                               show.text().rstrip().endswith("$"), "a prompt after bg")
                    eventually(lambda: process_state(program) == "T", "the show stopped again")
                    self.assertEqual(show.pane_state(), (False, True))
                    if then == "SIGTERM":
                        os.kill(program, signal.SIGTERM)
                        os.kill(program, signal.SIGCONT)
                        eventually(lambda: process_state(program) in (None, "Z"), "ended")
                        show.keys("-l", "fg")
                        show.keys("C-j")
                    else:
                        show.keys("-l", "fg")
                        show.keys("C-j")
                        show.wait_for(self.expect(self.pcx, show))
                        show.keys("Space")
                        show.wait_for(self.expect(self.bmp, show))
                        show.keys("Space")
                    self.assertEndedAsBefore(show)


class PixelSizeThatCannotBeRight(unittest.TestCase):

    def test_fewer_pixels_than_cells_count_as_none(self):
        show_process.check_environment()
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        for term in ("xterm-kitty", "mlterm"):
            with self.subTest(term=term):
                show = pseudo_terminal.PtyShow(folder, term, 80, 24, 10, 10)
                self.addCleanup(show.close)
                deadline = time.monotonic() + timing.PATIENCE
                while terminal_oracle.UPPER_HALF.encode() not in show.output() and \
                        terminal_oracle.LOWER_HALF.encode() not in show.output():
                    self.assertIsNone(show.process.poll(), show.output()[-200:])
                    self.assertLess(time.monotonic(), deadline, "no half blocks")
                    time.sleep(0.05)
                show.type(b"  ")
                status, errors, settings = show.finish()
                self.assertEqual((status, errors), (0, b""))
                self.assertEqual(settings, show.settings_before)
                self.assertEqual(pseudo_terminal.image_starts(show.output()), [])



def peak_memory(program):
    """The most memory the process has had, in MiB."""
    with open(f"/proc/{program}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return None


class HugeTerminals(unittest.TestCase):
    """Terminals that claim sizes no screen has: the show draws what it
    can, and both keys still work."""

    def test_any_claimed_size(self):
        show_process.check_environment()
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        # (TERM, cells and pixels, what the picture is drawn with)
        cases = [("xterm-256color", (10000, 10000, 0, 0), "half blocks"),
                 ("xterm-256color", (65535, 65535, 0, 0), "half blocks"),
                 ("xterm-kitty", (80, 24, 65535, 65535), "kitty"),
                 ("xterm-kitty", (65535, 65535, 65535, 65535), "kitty"),
                 ("mlterm", (1000, 300, 10000, 6000), "sixels"),
                 ("mlterm", (80, 24, 65535, 65535), "half blocks")]
        for term, size, drawn in cases:
            with self.subTest(term=term, size=size):
                show = pseudo_terminal.PtyShow(folder, term, *size)
                self.addCleanup(show.close)
                if drawn == "half blocks":
                    deadline = time.monotonic() + timing.PATIENCE
                    while terminal_oracle.UPPER_HALF.encode() not in show.output() and \
                            terminal_oracle.LOWER_HALF.encode() not in show.output():
                        self.assertIsNone(show.process.poll(), show.output()[-200:])
                        self.assertLess(time.monotonic(), deadline, "no half blocks")
                        time.sleep(0.05)
                else:
                    self.assertEqual(show.image(1).kind, drawn)
                show.type(b" ")
                if drawn != "half blocks":
                    self.assertEqual(show.image(2).kind, drawn)
                print(f"\n{term} {size}: peak memory {peak_memory(show.process.pid):.1f} MiB",
                      end=" ", flush=True)
                show.type(b" ")
                status, errors, settings = show.finish()
                self.assertEqual((status, errors), (0, b""))
                self.assertEqual(settings, show.settings_before)


class TerminalGone(unittest.TestCase):
    """The terminal's other side closed under the show, as when its
    emulator quits: the show ends quietly, as on a hang-up, even started
    with hang-ups ignored (nohup), and does not go on without it. A
    terminal that reads nothing any more holds no way out either."""

    def test_ending_signals_at_a_frozen_terminal(self):
        show_process.check_environment()
        folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
        self.addCleanup(shutil.rmtree, folder, True)
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(number).name):
                # A kitty image is megabytes: far more than the terminal
                # holds unread.
                show = pseudo_terminal.PtyShow(folder, "xterm-kitty", 100, 30, 1000, 600, reading=False)
                self.addCleanup(show.close)
                time.sleep(timing.scaled(0.5))
                self.assertIsNone(show.process.poll(), "the show did not wait for the terminal")
                os.kill(show.process.pid, number)
                try:
                    show.process.wait(timing.ENDING)
                except subprocess.TimeoutExpired:
                    self.fail(f"the show still runs (state {process_state(show.process.pid)})")
                self.assertEqual((show.process.returncode, show.process.stderr.read()), (0, b""))

    def test_ends_when_the_terminal_goes(self):
        show_process.check_environment()
        for where in ("at a wait", "while the picture is opened"):
            for ignored in (False, True):
                with self.subTest(where=where, hang_ups_ignored=ignored):
                    folder = show_process.picture_folder({PCX: PCX, BMP: BMP} if where == "at a wait"
                                                         else {BMP: BMP})
                    self.addCleanup(shutil.rmtree, folder, True)
                    if where != "at a wait":
                        os.mkfifo(os.path.join(folder, PCX))
                    show = pseudo_terminal.PtyShow(folder, "xterm-kitty", 100, 30, 1000, 600,
                                                   hang_ups_ignored=ignored)
                    self.addCleanup(show.close)
                    if where == "at a wait":
                        show.image(1)
                    else:
                        eventually(lambda: b"\x1b[?1049h" in show.output(), "the terminal taken")
                        time.sleep(timing.scaled(0.2))
                        self.assertIsNone(show.process.poll())
                    show.close_terminal()
                    try:
                        show.process.wait(timing.ENDING)
                    except subprocess.TimeoutExpired:
                        self.fail(f"the show runs on without its terminal (state "
                                  f"{process_state(show.process.pid)})")
                    self.assertEqual((show.process.returncode, show.process.stderr.read()), (0, b""))


if __name__ == "__main__":
    unittest.main()
