"""The show's own code, the PC, its host services and the terminals' key
decoder are compiled with no library's headers in sight: every include folder on their compile lines, as
the build's compile_commands.json records them, is one of the project's own
(the source tree or the build tree). Only a room may see its display
library, whichever library a new room brings.

Usage: check_compile_lines.py BUILD_FOLDER SOURCE_FOLDER
"""
import json
import os
import shlex
import sys

KEPT_APART = ("show", "vga", "pictures", os.path.join("platform", "seam"), os.path.join("platform", "pc"),
              os.path.join("platform", "posix"), os.path.join("platform", "tty_keys"))


def inside(folder, tops):
    real = os.path.realpath(folder)
    return any(real == top or real.startswith(top + os.sep) for top in tops)


def include_folders(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    folders = []
    for i, word in enumerate(words):
        for flag in ("-I", "-isystem", "-iquote", "-idirafter"):
            if word == flag and i + 1 < len(words):
                folders.append(words[i + 1])
            elif word.startswith(flag) and len(word) > len(flag):
                folders.append(word[len(flag):])
    return folders


def main(build, source):
    with open(os.path.join(build, "compile_commands.json")) as commands:
        entries = json.load(commands)
    checked, faults = 0, []
    own = (os.path.realpath(source), os.path.realpath(build))
    for entry in entries:
        path = os.path.relpath(os.path.realpath(entry["file"]), os.path.realpath(source))
        if not path.startswith(tuple(folder + os.sep for folder in KEPT_APART)):
            continue
        checked += 1
        for folder in include_folders(entry):
            if not inside(os.path.join(entry.get("directory", ""), folder), own):
                faults.append(f"{path}: compiled with -I{folder}, which is not the project's")
    if checked == 0:
        faults.append("no source of the show or the PC in compile_commands.json")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
