"""What the rooms' tests share, the X11 window's and the Wayland window's:
the shared objects a show's process maps, and which of them a room may
bring."""
import os

# What an X11 window needs: ld.so, libc, libxcb with libXau, libXdmcp,
# libbsd and libmd, libxcb-render, -randr and -xkb, libxkbcommon and
# libxkbcommon-x11; then the room itself, and libm if anything wants it.
MOST_OBJECTS = 15
TERMINAL_LIBRARIES = ("libchafa", "libglib", "libgobject", "libpcre2")
WINDOW_LIBRARIES = ("libxcb", "libxkbcommon", "libwayland", "libSDL2", "libX11")


def mapped_objects(pid):
    """The shared objects that process `pid` maps, by file name."""
    with open(f"/proc/{pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if len(line.split()) >= 6}
    return sorted({os.path.basename(path) for path in paths if ".so" in os.path.basename(path)})
