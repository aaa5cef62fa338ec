"""The show's process: the program started in a folder of pictures, on a
display or none, its standard output and error captured (or a terminal,
or an output that cannot be written), its status at the end, and what its
display shows, polled until it is what the oracle says.

DIAPORAMA is the program.
"""
import ctypes
import fcntl
import os
import pty
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import tty
import unittest

from harness import oracle
from harness.oracle import BMP, PCX
from harness.timing import ENDING, PATIENCE

PROGRAM = os.environ.get("DIAPORAMA", "")


def check_environment():
    """Raise unless DIAPORAMA and SAMPLES name what the tests need."""
    if not os.path.isfile(PROGRAM) or not os.access(PROGRAM, os.X_OK):
        raise RuntimeError(f"DIAPORAMA={PROGRAM!r} is not the program")
    for name in (PCX, BMP):
        if not os.path.isfile(os.path.join(oracle.SAMPLES, name)):
            raise RuntimeError(f"SAMPLES={oracle.SAMPLES!r} has no {name}")


def picture_folder(names):
    """A new folder holding copies of the sample pictures: `names` maps each
    sample to the name it gets there (None: left out)."""
    folder = tempfile.mkdtemp(prefix="diaporama-e2e-")
    for sample_name, name in names.items():
        if name is not None:
            shutil.copyfile(os.path.join(oracle.SAMPLES, sample_name), os.path.join(folder, name))
    return folder


# ------------------------------------------------------- starting a child

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def end_with_parent():
    """In a child before it runs its program: end it when the test process
    ends, even killed (by a ctest timeout, say). Ctrl-C acts as it does for
    a program started from a terminal, even where the tests were started in
    the background, with SIGINT ignored."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def _full_pipe():
    """(read end, write end) of a pipe with no room left in it; the write
    end blocking again, as a program gets it."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, FILLING * 4096)
    except BlockingIOError:
        pass
    try:
        while True:
            os.write(write_end, FILLING)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


# What fills a pipe before the program writes to it.
FILLING = b"#"


def _end_with_parent_output_closed():
    end_with_parent()
    os.close(1)


def _end_with_parent_on_its_console():
    """As a program started from a terminal's shell: the terminal on its
    standard input is its controlling terminal, and it is the foreground
    job there."""
    end_with_parent()
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


# ------------------------------------------------------- finding the show

def children(pid):
    """The process ids of the children of process `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def program_of(shell):
    """The process id of the program that `shell` runs, or None."""
    for child in children(shell):
        try:
            if os.readlink(f"/proc/{child}/exe") == os.path.realpath(PROGRAM):
                return child
        except OSError:
            pass  # gone meanwhile
    return None


# --------------------------------------------------------------- the show

class Show:
    """The program (`program`, by default DIAPORAMA, after `prefix` on its
    command line) running in `folder` with `environment` (by default the
    tests' own), shown on `server`, a display's driver whose screenshot()
    the show's screens are polled through (None: no display to poll). Its
    standard output and error are captured. With `terminal`, standard
    output is a terminal (raw: what the program writes arrives unchanged).
    With `console`, standard input and output are a terminal in its usual
    modes, whose settings are kept from before the start and after the end.
    With `output` "closed" or "full", standard output is closed, or
    /dev/full; with "unread", a pipe full to the brim that the test never
    reads."""

    def __init__(self, server, folder, args=(), environment=None, terminal=False,
                 console=False, output=None, program=None, prefix=()):
        self.server = server
        self.terminal = self.console = self.unread = None
        self.settings_before = self.settings_after = None
        self.stdout = self.stderr = None
        stdin, stdout, start = subprocess.PIPE, subprocess.PIPE, end_with_parent
        opened = None
        if terminal:
            self.terminal, stdout = pty.openpty()
            tty.setraw(stdout)
            opened = stdout
        elif console:
            self.terminal, self.console = pty.openpty()
            stdin = stdout = self.console
            self.settings_before = termios.tcgetattr(self.console)
            start = _end_with_parent_on_its_console
        elif output == "full":
            stdout = opened = os.open("/dev/full", os.O_WRONLY)
        elif output == "closed":
            start = _end_with_parent_output_closed
        elif output == "unread":
            self.unread, stdout = _full_pipe()
            opened = stdout
        argv = [*prefix, PROGRAM if program is None else program, *args]
        try:
            self.process = self.start(argv, folder, environment, stdin, stdout, start)
        finally:
            if opened is not None:
                os.close(opened)

    def start(self, argv, folder, environment, stdin, stdout, preexec_fn):
        """The program's process, started: standard error always a pipe."""
        return subprocess.Popen(argv, cwd=folder, env=environment, stdin=stdin, stdout=stdout,
                                stderr=subprocess.PIPE, preexec_fn=preexec_fn)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        if self.stderr is None:
            self.process.communicate()
        self._close_console()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
        if self.unread is not None:
            os.close(self.unread)
            self.unread = None
        return False

    def _close_console(self):
        """The test's hold on the console's terminal, kept until then so that
        its settings can be read once the program has ended."""
        if self.console is not None:
            self.settings_after = termios.tcgetattr(self.console)
            os.close(self.console)
            self.console = None

    def _terminal_output(self):
        output = b""
        while True:
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError:  # EIO: the program's side is closed, all read
                return output
            if not chunk:
                return output
            output += chunk

    def running(self):
        return self.process.poll() is None

    def signal(self, number):
        self.process.send_signal(number)

    def finish(self, timeout=ENDING):
        """Wait for the program to end by itself: (status, stdout, stderr).
        Raise AssertionError if it does not end within `timeout` seconds.
        Standard input stays open meanwhile, with nothing to read: a program
        waiting for the console does not end."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self._collect()
            raise AssertionError(
                f"the show still ran {timeout} s later (stdout so far {self.stdout!r}, "
                f"stderr {self.stderr!r})") from None
        self._collect()
        for report in (b"Sanitizer", b"runtime error:"):
            if report in self.stderr:
                raise AssertionError("the sanitizers reported:\n"
                                     + self.stderr.decode(errors="replace"))
        return self.process.returncode, self.stdout, self.stderr

    def _collect(self):
        self.stdout, self.stderr = self.process.communicate()
        self._close_console()
        if self.terminal is not None:
            self.stdout = self._terminal_output()

    def _ended(self, waiting_for):
        self.finish()
        return AssertionError(
            f"the show ended (status {self.process.returncode}) while waiting for "
            f"{waiting_for}; stdout {self.stdout!r}, stderr {self.stderr!r}")

    def wait_for(self, expectation, timeout=PATIENCE):
        """Poll the display until it looks like `expectation`."""
        if expectation.label in self.server.never_shown:
            timeout = min(timeout, 1.0)
        deadline = time.monotonic() + timeout
        while True:
            shot = self.server.screenshot()
            if expectation.matches(shot):
                return
            if not self.running():
                raise self._ended(expectation.label)
            if time.monotonic() > deadline:
                self.server.never_shown.add(expectation.label)
                raise AssertionError(
                    f"after {timeout} s the display is not {expectation.label}:\n"
                    + expectation.differences(shot))
            time.sleep(0.02)

    def holds(self, expectation, seconds=0.5):
        """The display keeps looking like `expectation`, and the show keeps
        running, for `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            shot = self.server.screenshot()
            if not expectation.matches(shot):
                raise AssertionError(
                    f"the display stopped showing {expectation.label}:\n"
                    + expectation.differences(shot))
            if not self.running():
                raise self._ended(f"{seconds} s of {expectation.label}")
            if time.monotonic() > deadline:
                return
            time.sleep(0.05)


def wait_until_clear(screen, expectations, timeout=PATIENCE):
    """Until `screen` (an X server, a compositor) shows none of
    `expectations`: an earlier show's picture gone."""
    deadline = time.monotonic() + timeout
    while True:
        shot = screen.screenshot()
        if not any(expectation.matches(shot) for expectation in expectations):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"after {timeout} s the display still shows an earlier show's picture")
        time.sleep(0.02)


class ShowTestCase(unittest.TestCase):
    """Tests of shows of the sample pictures: `pcx` and `bmp` are their
    screens as the oracle decodes them. Each display's test case builds on
    it."""

    @classmethod
    def setUpClass(cls):
        check_environment()
        cls.pcx = oracle.sample(PCX)
        cls.bmp = oracle.sample(BMP)

    def folder(self, names=None):
        """A folder for one show, removed after the test: `names` as for
        picture_folder, by default both pictures under their own names."""
        if names is None:
            names = {PCX: PCX, BMP: BMP}
        folder = picture_folder(names)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder
