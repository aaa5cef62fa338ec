"""The house's layers, read from its sources: no include climbs a layer,
no room includes another (the folders that rooms share of their keys
aside), every folder of platform/ has its place, and every room of the table of rooms is a
folder with its library and its module's entry.

Usage: check_layers.py SOURCE_FOLDER
"""
import os
import re
import sys

# What each part of the house may include besides itself, bottom to top.
# A room's line comes from the table of rooms (ROOM below).
PROGRAM = ("show", "vga", "pictures")
# The folders that rooms share: the keys of the X11 and Wayland windows
# (xkb) and of the terminal and the console (tty_keys). Each sees the PC
# alone, neither the host nor a room nor the other.
SHARED = ("platform/xkb", "platform/tty_keys")
MAY_INCLUDE = {
    "show": {"vga", "pictures", "seam"},
    "vga": {"seam"},
    "pictures": {"vga", "seam"},
    "platform/seam": set(),
    "platform/pc": {"seam"},
    "platform/posix": {"platform/pc", "seam"},
    **{folder: {"platform/pc"} for folder in SHARED},
    "platform/web": {"platform/pc", "seam"},
    "platform/rooms": {"platform/pc", "platform/posix"},
    "platform/dos": {"seam"},
}
ROOM = {"platform/pc", "platform/posix", *SHARED, "platform/rooms/room_module.h"}
# Beside the C and C++ libraries, all that the program sees of its machine.
SEAM_HEADERS = {"dos.h", "conio.h"}
SOURCE = re.compile(r".*\.(cpp|h|S)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rooms_of(source):
    """The room names of the table of rooms, in its order."""
    names = []
    with open(os.path.join(source, "platform", "rooms", "rooms.table")) as table:
        for line in table:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                names.append(fields[0])
    return names


def part_of(path, parts):
    """The part of the house that holds `path` (relative, with /), if any."""
    for part in sorted(parts, key=len, reverse=True):
        if path == part or path.startswith(part + "/"):
            return part
    return None


def allowed(target, part, rules):
    """Whether `part` may include the project file `target`."""
    if part_of(target, {part}):
        return True
    return any(target == rule or target.startswith(rule + "/") for rule in rules[part] if rule != "seam")


def faults_in(source):
    rooms = rooms_of(source)
    rules = dict(MAY_INCLUDE)
    for name in rooms:
        rules[f"platform/{name}"] = ROOM
    faults = []
    platform = os.path.join(source, "platform")
    for entry in sorted(os.listdir(platform)):
        if os.path.isdir(os.path.join(platform, entry)) and f"platform/{entry}" not in rules:
            faults.append(f"platform/{entry}: a folder that is neither a room of the table nor a layer")
    for name in rooms:
        for needed in ("CMakeLists.txt", "room.cpp"):
            if not os.path.isfile(os.path.join(platform, name, needed)):
                faults.append(f"platform/{name}: a room of the table without its {needed}")

    for part in sorted(rules):
        top = os.path.join(source, part)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if not SOURCE.match(name):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/")
                faults += faults_of_file(os.path.join(source, path), path, part, rules)
    return faults


def faults_of_file(full, path, part, rules):
    faults = []
    with open(full, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, target = match.groups()
            where = f"{path}:{number}: #include {kind}{target}{'>' if kind == '<' else kind}"
            if kind == "<":
                if target in SEAM_HEADERS and "seam" not in rules[part] and part != "platform/seam":
                    faults.append(f"{where}: the program's seam, outside what sees it")
                elif part in PROGRAM and target not in SEAM_HEADERS and not re.fullmatch(r"c[a-z]+", target):
                    faults.append(f"{where}: the program sees its C library and its seam alone")
                continue
            # A name without a folder is the build's own (generated code).
            if "/" in target and not allowed(target, part, rules):
                faults.append(f"{where}: {part} may not include it")
    return faults


def main(source):
    faults = faults_in(source)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
