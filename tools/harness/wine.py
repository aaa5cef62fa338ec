"""The Windows program under Wine, on an X server of its own: a Wine prefix
of the test's own (hard links to the prefix that the build keeps, so that
it costs no copy), its wineserver ended with the test, the program started
through `wine` with its standard handles the test's, or with none, as from
Explorer.

WINE_PREFIX is the build's prefix, made once by make_prefix(); DIAPORAMA is
diaporama.exe.
"""
import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X

from harness import show_process, x11
from harness.timing import PATIENCE, scaled
from xvfb import Xvfb

TEMPLATE = os.environ.get("WINE_PREFIX", "")

# Wine's own tools that would reach outside the prefix (the desktop's menus
# in the home folder) or ask to download (Mono, Gecko) stay out.
DLL_OVERRIDES = "winemenubuilder.exe=d;mscoree=d;mshtml=d"


def environment(prefix, home, display):
    """What a Wine program runs with: the prefix, a home folder of its own,
    the display, no debugging channels, and nothing of a Wayland session."""
    env = dict(os.environ, WINEPREFIX=prefix, HOME=home, DISPLAY=display, WINEDEBUG="-all",
               WINEDLLOVERRIDES=DLL_OVERRIDES)
    for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    return env


def make_prefix(path):
    """A 64-bit Wine prefix at `path`, unless one is there already: made by
    wineboot under an Xvfb of its own, in a folder beside it that is then
    renamed, so that a prefix that is there is whole."""
    if os.path.isfile(os.path.join(path, "system.reg")):
        return
    parent = os.path.dirname(os.path.abspath(path))
    os.makedirs(parent, exist_ok=True)
    making = tempfile.mkdtemp(prefix="making-", dir=parent)
    prefix, home = os.path.join(making, "prefix"), os.path.join(making, "home")
    os.mkdir(home)
    server = Xvfb(1024, 768, PATIENCE, preexec_fn=show_process.end_with_parent)
    try:
        env = environment(prefix, home, server.name)
        subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=scaled(120), check=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=scaled(60), check=True)
        if os.path.isfile(os.path.join(path, "system.reg")):
            return  # made meanwhile by another
        shutil.rmtree(path, ignore_errors=True)
        os.rename(prefix, path)
    finally:
        server.close()
        shutil.rmtree(making, ignore_errors=True)


class Prefix:
    """A prefix of the test's own beside `template`, the build's, with its
    home folder; its wineserver kept running while it lives (each Wine
    program then starts at once), and ended with everything it runs when it
    goes."""

    def __init__(self, display, template=TEMPLATE):
        if not os.path.isfile(os.path.join(template, "system.reg")):
            raise RuntimeError(f"WINE_PREFIX={template!r} is not a Wine prefix")
        self.folder = tempfile.mkdtemp(prefix="test-", dir=os.path.dirname(os.path.abspath(template)))
        self.path, home = os.path.join(self.folder, "prefix"), os.path.join(self.folder, "home")
        os.mkdir(home)
        subprocess.run(["cp", "-al", template, self.path], check=True)
        self.environment = environment(self.path, home, display)
        subprocess.run(["wineserver", "-p"], env=self.environment, check=True)
        # The prefix's services and desktop started once, before any show.
        subprocess.run(["wine", "wineboot"], env=self.environment, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=scaled(60), check=True)

    def run(self, *command, timeout=PATIENCE):
        """A Wine command (taskkill, say) in the prefix: its status."""
        return subprocess.run(["wine", *command], env=self.environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                              check=False).returncode

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.environment, check=False)
        subprocess.run(["wineserver", "-w"], env=self.environment, check=False, timeout=PATIENCE)
        shutil.rmtree(self.folder, ignore_errors=True)


class Show(x11.Show):
    """diaporama.exe under Wine in `folder`, on `server`. With `handles`
    False it is started as Explorer starts it, without standard handles nor
    a console (through Wine's start, which waits for it, in `folder`
    rather than the program's own), and its text
    screen is a window of its own. With `output_file`, its standard output
    is that file."""

    def __init__(self, server, prefix, folder, handles=True, output_file=None):
        self.handles = handles
        self.output_file = output_file
        super().__init__(server, folder, environment=prefix.environment)

    def start(self, argv, folder, environment, stdin, stdout, preexec_fn):
        program = os.path.abspath(argv[0])
        command = ["wine", program, *argv[1:]] if self.handles else \
            ["wine", "start", "/wait", "/d", ".", "/unix", program, *argv[1:]]
        if self.output_file is None:
            return super().start(command, folder, environment, stdin, stdout, preexec_fn)
        with open(self.output_file, "wb") as output:
            return super().start(command, folder, environment, stdin, output, preexec_fn)


    def wait_for(self, expectation, timeout=PATIENCE):
        """Until the display looks like `expectation` and the show's window
        has the keyboard: a screen that is black all over looks like one of
        them before the window is even there."""
        super().wait_for(expectation, timeout)
        window = self.window(timeout)
        display, root = self.server.display, self.server.root
        deadline = time.monotonic() + timeout
        while True:
            focus = display.get_input_focus().focus
            # With no window manager, the keys may go to the window under
            # the pointer.
            if focus == X.PointerRoot:
                focus = root.query_pointer().child
            while not isinstance(focus, int) and focus.id != root.id:
                if focus.id == window.id:
                    return
                focus = focus.query_tree().parent
            if time.monotonic() > deadline:
                raise AssertionError("the show's window never has the keyboard")
            time.sleep(0.01)


class WineTestCase(x11.ServerTestCase):
    """Tests sharing one X server and one Wine prefix on it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = Prefix(cls.server.name)
        cls.addClassCleanup(cls.prefix.close)

    def show(self, folder=None, handles=True, output_file=None):
        show = Show(self.server, self.prefix, self.folder() if folder is None else folder, handles, output_file)
        self.addCleanup(show.__exit__, None, None, None)
        return show


if __name__ == "__main__":
    import sys

    make_prefix(sys.argv[1])
