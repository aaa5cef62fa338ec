"""The show's own code and the PC it runs on are compiled with no display
library in sight: no include folder of SDL, libchafa, GLib, xcb, xkbcommon
or Wayland on their compile lines, as the build's compile_commands.json
records them. Only a presenter's room may see its display library.

Usage: check_compile_lines.py BUILD_FOLDER SOURCE_FOLDER
"""
import json
import os
import shlex
import sys

KEPT_APART = ("show", "vga", "pictures", os.path.join("platform", "seam"), os.path.join("platform", "pc"),
              os.path.join("platform", "posix"))
DISPLAY_LIBRARIES = ("SDL2", "chafa", "glib", "xcb", "xkbcommon", "wayland")


def display_folder(folder, own):
    """Whether `folder` names a display library, by the part of its path
    outside the project's own folders (whose names are the user's)."""
    real = os.path.realpath(folder)
    for top in own:
        if real == top or real.startswith(top + os.sep):
            real = real[len(top):]
            break
    return any(name.lower() in real.lower() for name in DISPLAY_LIBRARIES)


def include_folders(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    folders = []
    for i, word in enumerate(words):
        for flag in ("-I", "-isystem"):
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
            if display_folder(folder, own):
                faults.append(f"{path}: compiled with -I{folder}")
    if checked == 0:
        faults.append("no source of the show or the PC in compile_commands.json")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
