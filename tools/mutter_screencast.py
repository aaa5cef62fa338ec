"""GNOME's mutter as a headless Wayland compositor with one virtual monitor
at a scale, its output cast to PipeWire, as GNOME's own screen casting
does: run inside a D-Bus session of its own (dbus-run-session), it starts
PipeWire, WirePlumber and mutter, sets the monitor's scale (the one of
mutter's own steps nearest to the one asked for, with the experimental
feature that mutter needs for fractional scales), starts a cast of the
monitor, writes the cast's PipeWire node on the file given, and waits
until it is ended, its programs with it.

  mutter_screencast.py WIDTHxHEIGHT SCALE SOCKET INFO_FILE

The frames are read with GStreamer's pipewiresrc from that node, with the
same XDG_RUNTIME_DIR."""
import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

# pipewire, wireplumber, mutter, GStreamer's PipeWire source and its tools,
# and the D-Bus calls' GObject bindings: Debian packages.
PACKAGES = ("pipewire", "wireplumber", "mutter", "gstreamer1.0-pipewire", "gstreamer1.0-tools",
            "gstreamer1.0-plugins-good", "python3-gi")

DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                  "org.gnome.Mutter.DisplayConfig")
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"


def call(bus, name, path, interface, method, arguments=None):
    return bus.call_sync(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000, None)


def main(size, scale, socket, info):
    children = []
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "screencast.log"), "wb")

    def start(argv):
        children.append(subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))

    def end(*_):
        for child in children:
            child.terminate()
        for child in children:
            child.wait()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    start(["pipewire"])
    start(["wireplumber"])
    start(["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", size,
           f"--wayland-display={socket}"])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    deadline = time.monotonic() + 30
    while True:
        try:
            state = call(bus, *DISPLAY_CONFIG, "GetCurrentState")
            break
        except GLib.Error:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)
    serial, monitors, _, _ = state.unpack()
    (connector, *_), modes, _ = monitors[0]
    mode = next(mode for mode in modes if mode[6].get("is-current"))
    chosen = min(mode[5], key=lambda step: abs(step - scale))
    if chosen != 1:
        configuration = [(0, 0, chosen, 0, True, [(connector, mode[0], {})])]
        call(bus, *DISPLAY_CONFIG, "ApplyMonitorsConfig",
             GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, configuration, {})))
    session = call(bus, SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST, "CreateSession",
                   GLib.Variant("(a{sv})", ({},))).unpack()[0]
    stream = call(bus, SCREEN_CAST, session, SCREEN_CAST + ".Session", "RecordMonitor",
                  GLib.Variant("(sa{sv})", (connector, {}))).unpack()[0]
    loop = GLib.MainLoop()
    nodes = []

    def added(_connection, _sender, _path, _interface, _signal, parameters, *_):
        nodes.append(parameters.unpack()[0])
        loop.quit()

    bus.signal_subscribe(None, SCREEN_CAST + ".Stream", "PipeWireStreamAdded", stream, None,
                         Gio.DBusSignalFlags.NONE, added)
    call(bus, SCREEN_CAST, session, SCREEN_CAST + ".Session", "Start")
    GLib.timeout_add_seconds(30, loop.quit)
    loop.run()
    if not nodes:
        raise RuntimeError("mutter cast no stream")
    with open(info + ".new", "w", encoding="utf-8") as file:
        file.write(f"{nodes[0]} {chosen!r}\n")
    os.rename(info + ".new", info)
    # The cast lasts as long as this program's connection to the bus.
    while True:
        signal.pause()


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4])
