"""Programs run as a user id of their own, for the compositors that refuse
to run as root (sway, cage) and the clients that must talk to them.

Started by root (as the tests are, under make test), the session takes a
user id that has no account, with a runtime folder of its own (mode 0700,
owned by that id) that is also its home; started by anyone else, it is
that user's, in a folder of its own all the same. A session that need not
leave root (for programs that a user id without an account cannot run:
dbus-daemon wants a password entry) stays the caller's.
"""
import os
import pwd
import shutil
import subprocess
import tempfile


def free_uid(first=61000, last=61999):
    """A user id that no account has: nothing of the machine's can be
    reached through it."""
    for uid in range(first, last):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
    raise RuntimeError("no free user id")


class UserSession:
    """A home and runtime folder, and programs started as its user.
    `preexec_fn` runs in each child it starts, once it has its user id."""

    def __init__(self, prefix="diaporama-session-", preexec_fn=None, leave_root=True):
        self.preexec_fn = preexec_fn
        self.uid = free_uid() if os.getuid() == 0 and leave_root else os.getuid()
        self.gid = self.uid if self.uid != os.getuid() else os.getgid()
        self.home = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.home, 0o700)
        self.give(self.home)
        self.environment = {"PATH": "/usr/bin:/bin", "HOME": self.home,
                            "XDG_RUNTIME_DIR": self.home, "LANG": "C.UTF-8"}

    def give(self, path):
        """The file or folder at `path` becomes the session's user's."""
        os.chown(path, self.uid, self.gid)

    def install(self, paths, name):
        """Copies of the files at `paths` in a new folder `name` of the
        session's user, which that user can read and run wherever the
        originals are: its path. A copy keeps no file capability."""
        folder = os.path.join(self.home, name)
        os.mkdir(folder)
        self.give(folder)
        for path in paths:
            copy = os.path.join(folder, os.path.basename(path))
            shutil.copyfile(path, copy)
            shutil.copymode(path, copy)
            self.give(copy)
        return folder

    def _child_start(self):
        if self.preexec_fn is not None:
            self.preexec_fn()

    def start(self, argv, environment=None, **popen_arguments):
        """A program as the session's user, with its environment."""
        identity = {}
        if self.uid != os.getuid():
            identity = {"user": self.uid, "group": self.gid, "extra_groups": []}
        return subprocess.Popen(argv, env=self.environment if environment is None else environment,
                                preexec_fn=self._child_start, **identity, **popen_arguments)

    def run(self, argv, check=True, timeout=10, environment=None):
        """A program as the session's user, run to its end: its output."""
        process = self.start(argv, environment=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise
        result = subprocess.CompletedProcess(argv, process.returncode, stdout, stderr)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv} failed ({result.returncode}): {stderr!r}")
        return result

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)
