"""What the package tests share: where the package is built, its name, the
package unpacked into a folder of a test's own, and the shared objects a
running show maps.

From the environment: SOURCE, the source tree; DEB_FOLDER, the folder that
`make deb` builds into for these tests; VERSION, the project's version.
"""
import os
import shutil
import subprocess
import tempfile

SOURCE = os.environ.get("SOURCE", "")
DEB_FOLDER = os.environ.get("DEB_FOLDER", "")
VERSION = os.environ.get("VERSION", "")


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


ARCHITECTURE = output("dpkg", "--print-architecture")
MULTIARCH = output("dpkg-architecture", "-qDEB_HOST_MULTIARCH")

# What the package holds, beside its folders.
FILES = [
    "usr/bin/diaporama",
    *(f"usr/lib/{MULTIARCH}/diaporama/diaporama-{room}.so" for room in ("wayland", "x11", "drm", "terminal")),
    "usr/share/diaporama/babylon5.pcx",
    "usr/share/diaporama/nuages.bmp",
    "usr/share/man/man6/diaporama.6.gz",
    "usr/share/doc/diaporama/README.md.gz",
    "usr/share/doc/diaporama/changelog.gz",
    "usr/share/doc/diaporama/copyright",
]


def deb(folder=None, name="diaporama"):
    """The package file that `make deb` makes in `folder`."""
    return os.path.join(folder or DEB_FOLDER, f"{name}_{VERSION}_{ARCHITECTURE}.deb")


def make_deb(folder):
    """`make deb` into `folder`: the finished process, output in stdout."""
    environment = dict(os.environ)
    # The make that runs the tests must not lend its jobserver to this one.
    for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
        environment.pop(name, None)
    return subprocess.run(["make", "-C", SOURCE, "--no-print-directory", "deb", f"DEB_BUILD={folder}"],
                          env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, check=False)


def require_package():
    if not os.path.isfile(deb()):
        raise RuntimeError(f"no {deb()}: the package_build test makes it")


def unpacked(test):
    """The package unpacked (dpkg-deb -x) into a new folder, removed after
    `test` (a test case, or a test class)."""
    require_package()
    folder = tempfile.mkdtemp(prefix="diaporama-deb-")
    cleanup = test.addClassCleanup if isinstance(test, type) else test.addCleanup
    cleanup(shutil.rmtree, folder, True)
    subprocess.run(["dpkg-deb", "-x", deb(), folder], check=True)
    return folder


def mapped_objects(pid):
    """The paths of the shared objects that process `pid` maps."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        paths = {line.split(maxsplit=5)[5].strip() for line in maps if len(line.split()) >= 6}
    return sorted(path for path in paths if ".so" in os.path.basename(path))
