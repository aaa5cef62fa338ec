"""The project's own scripts through their linters: pyflakes over every
Python file (named *.py, or whose first line runs Python), shellcheck over
every shell script (whose first line runs sh, dash or bash). The files are
the source tree's as git sees it (tracked or new, not ignored: no build
folder), or, outside a git work tree, all but the build folders. Fails on
anything the linter reports, and where no file of its kind is found.

Usage: check_scripts.py pyflakes|shellcheck SOURCE_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys

LINTERS = {
    "pyflakes": ("pyflakes3", "Python files", "pyflakes3"),
    "shellcheck": ("shellcheck", "shell scripts", "shellcheck"),
}
PYTHON = re.compile(rb"#!\s*(/usr/bin/env\s+)?\S*python3?\b")
SHELL = re.compile(rb"#!\s*(/usr/bin/env\s+)?\S*\b(sh|dash|bash)\b")


def source_files(top):
    """The source tree's files, relative to `top`."""
    try:
        inside = subprocess.run(["git", "-C", top, "rev-parse", "--is-inside-work-tree"],
                                capture_output=True, text=True)
    except FileNotFoundError:  # no git
        inside = None
    if inside is not None and inside.returncode == 0 and inside.stdout.strip() == "true":
        listing = subprocess.run(["git", "-C", top, "ls-files", "-z", "--cached", "--others",
                                  "--exclude-standard"], capture_output=True, check=True).stdout
        return [name for name in listing.decode().split("\0")
                if name and os.path.isfile(os.path.join(top, name))]
    found = []
    for folder, folders, names in os.walk(top):
        folders[:] = [name for name in folders if name not in (".git", "__pycache__")
                      and not (folder == top and name.startswith("build"))]
        found += [os.path.relpath(os.path.join(folder, name), top) for name in names]
    return found


def first_line(path):
    with open(path, "rb") as file:
        return file.readline()


def of_kind(top, linter):
    """The files that `linter` looks at, relative to `top`, in order."""
    files = []
    for name in sorted(source_files(top)):
        line = first_line(os.path.join(top, name))
        if linter == "pyflakes" and (name.endswith(".py") or PYTHON.match(line)):
            files.append(name)
        elif linter == "shellcheck" and not name.endswith(".py") and SHELL.match(line):
            files.append(name)
    return files


def main(linter, top):
    command, kind, package = LINTERS[linter]
    if shutil.which(command) is None:
        print(f"no {command}: Debian's {package} package has it", file=sys.stderr)
        return 1
    files = of_kind(top, linter)
    if not files:
        print(f"no {kind} under {top}", file=sys.stderr)
        return 1
    run = subprocess.run([command, *files], cwd=top)
    if run.returncode == 0:
        print(f"{command}: nothing to report in {len(files)} {kind}: {' '.join(files)}")
    return 1 if run.returncode else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in LINTERS:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], os.path.abspath(sys.argv[2])))
