"""The show on the Linux console of a virtual machine: QEMU (TCG) boots
Debian's kernel with an initramfs made here (busybox, the kernel's
graphics modules, the program with every library it loads, the pictures),
the show runs on tty1 as a job of a shell with job control, keys are typed
on the machine's PS/2 keyboard through QEMU's monitor (sendkey), and its
screen is read back with the monitor's screendump.

A shell that busybox's init starts answers commands on the machine's
serial line: each line the test sends is `ID COMMAND`, run, answered by
`@@ID STATUS OUTPUT` (the output in base64). Each show's end is told there
as `@@show STATUS`, its stop as `@@show stopped`.

The environment names what the tests need: DIAPORAMA the program (its
rooms beside it), SAMPLES the folder of the sample pictures, CONSOLE_KERNEL
the folder that tools/debian_kernel.py unpacked; use() names them otherwise.
"""
import base64
import ctypes
import os
import signal
import shutil
import socket
import subprocess
import tempfile
import time

import numpy
from PIL import Image

from harness import oracle
from harness.oracle import dac_level

PROGRAM = os.environ.get("DIAPORAMA", "")
SAMPLES = os.environ.get("SAMPLES", "")
KERNEL = os.environ.get("CONSOLE_KERNEL", "")

PCX = "babylon5.pcx"
BMP = "nuages.bmp"
SIGNATURE = ["L'equipe diaporama", "diaporama@example.org", "http://www.example.org/diaporama/"]

SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200

# How long the machine may take to boot, or the show to reach a state it
# is expected to reach: the machine is emulated, instruction by
# instruction, and the tests run side by side.
PATIENCE = 120.0

# The graphics devices: the QEMU device and the kernel modules that drive
# it (virtio-gpu needs virtio_pci, which modules.dep does not name).
DEVICES = {
    "bochs": ("VGA", ["bochs"]),
    "virtio": ("virtio-gpu-pci", ["virtio_pci", "virtio-gpu"]),
}
# /dev/input's event devices, as a console has them (its own keyboard
# needs none).
ALWAYS_LOADED = ["evdev"]

# What the machine writes on a console once a show is over, to be found on
# the screen and in the console's text: full blocks, solid in the font.
MARK_ROW = 12
MARK = "\u2588" * 8 + " apres le diaporama"


def use(program, samples, kernel):
    """The program, the samples' folder and the kernel's folder named here
    rather than by the environment."""
    global PROGRAM, SAMPLES, KERNEL
    PROGRAM, SAMPLES, KERNEL = program, samples, kernel


def check_environment():
    """Raise unless the environment names what the tests need."""
    if not os.path.isfile(PROGRAM) or not os.access(PROGRAM, os.X_OK):
        raise RuntimeError(f"DIAPORAMA={PROGRAM!r} is not the program")
    for name in (PCX, BMP):
        if not os.path.isfile(os.path.join(SAMPLES, name)):
            raise RuntimeError(f"SAMPLES={SAMPLES!r} has no {name}")
    if not os.path.isfile(os.path.join(KERNEL, "vmlinuz")):
        raise RuntimeError(f"CONSOLE_KERNEL={KERNEL!r} has no kernel")
    for tool in ("qemu-system-x86_64", "cpio", "busybox"):
        if shutil.which(tool) is None and not os.path.exists(f"/bin/{tool}"):
            raise RuntimeError(f"{tool} is missing")


# ------------------------------------------------------------ the initramfs

INIT = r"""#!/bin/busybox sh
/bin/busybox mkdir -p /proc /sys /dev /run
/bin/busybox --install -s /bin
export PATH=/bin
chmod 1777 /run
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for module in $(cat /modules/order); do
    insmod /modules/$module || echo "@@insmod $module failed" >/dev/ttyS0
done
# The consoles are switched to only once they exist: tty2 made.
printf '\033[H\033[2Jconsole 2' >/dev/tty2
# busybox's init runs the commands on the serial line: unlike a shell's
# background job, they start with no signal ignored, and the processes
# whose parent went are reaped by init, not by the shell that reads them.
exec /bin/init
"""

# What busybox's init runs, the serial line their terminal.
INITTAB = """ttyS0::once:/bin/commands
"""

COMMANDS = r"""#!/bin/sh
stty raw -echo
echo "@@ready"
while read -r id command; do
    eval "$command" >/run/out 2>&1 </dev/null
    echo "@@$id $? $(base64 -w 0 /run/out)"
done
"""

# The command of its arguments (the show) as a job of a shell with job
# control, as a user starts the show on a console. A stopped show is told,
# and put back in the foreground once /run/fg appears.
RUN_SHOW = r"""#!/bin/sh
set -m
cd /pictures
"$@"
status=$?
while [ $status = 148 ]; do
    echo "@@show stopped" >/dev/ttyS0
    until [ -e /run/fg ]; do sleep 0.1; done
    rm /run/fg
    fg >/dev/null
    status=$?
done
echo "@@show $status" >/dev/ttyS0
"""


def _normal(name):
    return name.replace("-", "_")


def module_order(kernel, wanted):
    """The module files (paths under the kernel's module folder) to load
    for the modules `wanted`, each after the modules it needs."""
    with open(os.path.join(kernel, "version")) as stamp:
        release = stamp.read().strip()
    folder = os.path.join(kernel, "lib", "modules", release)
    needs = {}
    with open(os.path.join(folder, "modules.dep")) as dep:
        for line in dep:
            module, _, needed = line.partition(":")
            needs[module] = needed.split()
    by_name = {_normal(os.path.basename(path)[:-len(".ko")]): path for path in needs}
    order = []
    for name in wanted:
        path = by_name[_normal(name)]
        # modules.dep names what a module needs so that the last is loaded
        # first.
        for needed in [*reversed(needs[path]), path]:
            if needed not in order:
                order.append(needed)
    return folder, order


def libraries(paths):
    """The shared libraries that ldd names for `paths`, with the dynamic
    loader, as absolute paths."""
    found = set()
    for path in paths:
        listing = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            words = line.split()
            for word in words:
                if word.startswith("/"):
                    found.add(word)
    return sorted(found)


def _copy_into(root, path):
    target = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy(os.path.realpath(path), target)


def make_initramfs(path, modules, pictures, extras=None):
    """An initramfs at `path` (newc cpio) with `modules` (names) loaded at
    boot, the pictures `pictures` ({name in /pictures: sample name}) and
    the files or folders `extras` ({path in the machine: path here}; the
    libraries of the programs among them too)."""
    extras = extras or {}
    with tempfile.TemporaryDirectory() as root:
        # The machine's root, which every user goes through.
        os.chmod(root, 0o755)
        busybox = shutil.which("busybox") or "/bin/busybox"
        program_folder = os.path.dirname(os.path.realpath(PROGRAM))
        rooms = sorted(os.path.join(program_folder, name) for name in os.listdir(program_folder)
                       if name.startswith("diaporama-") and name.endswith(".so"))
        programs = [source for source in extras.values() if os.path.isfile(source) and os.access(source, os.X_OK)]
        for library in libraries([busybox, PROGRAM, *rooms, *programs]):
            _copy_into(root, library)
        os.makedirs(os.path.join(root, "bin"))
        shutil.copy(busybox, os.path.join(root, "bin", "busybox"))
        os.makedirs(os.path.join(root, "diaporama"))
        for file in [PROGRAM, *rooms]:
            shutil.copy(file, os.path.join(root, "diaporama", os.path.basename(file)))
        os.makedirs(os.path.join(root, "pictures"))
        for name, sample in pictures.items():
            shutil.copy(os.path.join(SAMPLES, sample), os.path.join(root, "pictures", name))
        os.makedirs(os.path.join(root, "modules"))
        folder, order = module_order(KERNEL, modules)
        names = []
        for number, module in enumerate(order):
            name = f"{number:02}-{os.path.basename(module)}"
            shutil.copy(os.path.join(folder, module), os.path.join(root, "modules", name))
            names.append(name)
        with open(os.path.join(root, "modules", "order"), "w") as listing:
            listing.write("\n".join(names) + "\n")
        os.makedirs(os.path.join(root, "etc"))
        with open(os.path.join(root, "etc", "passwd"), "w") as passwd:
            passwd.write("root:x:0:0:root:/:/bin/sh\nuser:x:1000:1000:user:/run:/bin/sh\n")
        with open(os.path.join(root, "etc", "group"), "w") as group:
            group.write("root:x:0:\nvideo:x:44:user\nuser:x:1000:\n")
        for name, text in (("init", INIT), ("etc/inittab", INITTAB), ("bin/commands", COMMANDS),
                           ("bin/run-show", RUN_SHOW)):
            with open(os.path.join(root, name), "w") as script:
                script.write(text)
            os.chmod(os.path.join(root, name), 0o755)
        for inside, source in extras.items():
            target = os.path.join(root, inside.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.isdir(source):
                shutil.copytree(source, target, dirs_exist_ok=True)
            else:
                shutil.copy(source, target)
        files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
        with open(path, "wb") as archive:
            subprocess.run(["cpio", "-o", "-H", "newc", "-R", "0:0", "--quiet"], cwd=root, input=files,
                           stdout=archive, check=True)


# --------------------------------------------------------------- pictures

def picture(name):
    """The 320 x 200 screen that the picture file says, decoded by Pillow:
    an array of rows of RGB triples."""
    with Image.open(os.path.join(SAMPLES, name)) as image:
        if image.size != (SCREEN_WIDTH, SCREEN_HEIGHT) or image.mode != "P":
            raise ValueError(f"{name}: {image.mode} {image.size}, not 320x200 indexed")
        palette = image.getpalette()
        palette += [0] * (768 - len(palette))
        colours = numpy.array([dac_level(c) for c in palette], dtype=numpy.uint8).reshape(256, 3)
        indices = numpy.array(image.getdata(), dtype=numpy.uint8).reshape(SCREEN_HEIGHT, SCREEN_WIDTH)
    return colours[indices]


def screen_area(width, height):
    """The largest 4:3 area of `width` by `height`, centred: (x, y, w, h)."""
    if width * 3 >= height * 4:
        inner = height * 4 // 3
        return (width - inner) // 2, 0, inner, height
    inner = width * 3 // 4
    return 0, (height - inner) // 2, width, inner


def sharp_samples(source, target):
    """oracle.sharp_samples as arrays: the first pixel, the second and the
    second's weight of each display pixel."""
    first, second, weight = zip(*oracle.sharp_samples(source, target))
    return numpy.array(first), numpy.array(second), numpy.array(weight)


def sharp_scaled(screen, width, height):
    """`screen` (a picture) sharp-scaled to `width` by `height` display
    pixels: their exact colours (floats), and which of them show one screen
    pixel alone."""
    c1, c2, cw = sharp_samples(SCREEN_WIDTH, width)
    r1, r2, rw = sharp_samples(SCREEN_HEIGHT, height)
    picture_f = screen.astype(numpy.float64)
    upper = picture_f[r1][:, c1] * (1 - cw)[None, :, None] + picture_f[r1][:, c2] * cw[None, :, None]
    lower = picture_f[r2][:, c1] * (1 - cw)[None, :, None] + picture_f[r2][:, c2] * cw[None, :, None]
    expected = upper * (1 - rw)[:, None, None] + lower * rw[:, None, None]
    return expected, (rw == 0)[:, None] & (cw == 0)[None, :]


# How far a display pixel between two screen pixels may be from their exact
# blend: the show weighs in steps of 1/1024 and rounds once.
BLEND_TOLERANCE = 2


def differences(shot, screen):
    """How `shot` (rows of RGB) differs from `screen` (a picture) sharp-
    scaled into its largest 4:3 area with black around: the screen pixels'
    centres must be their colour, the display pixels that show one screen
    pixel too, the black exactly black, the blends near their blend. None
    where it does not differ; otherwise a few words."""
    height, width = shot.shape[:2]
    x, y, w, h = screen_area(width, height)
    faults = []
    columns = numpy.array([x + (2 * i + 1) * w // (2 * SCREEN_WIDTH) for i in range(SCREEN_WIDTH)])
    rows = numpy.array([y + (2 * j + 1) * h // (2 * SCREEN_HEIGHT) for j in range(SCREEN_HEIGHT)])
    centres = shot[rows][:, columns]
    wrong = numpy.argwhere(numpy.any(centres != screen, axis=2))
    if len(wrong):
        j, i = wrong[0]
        faults.append(f"{len(wrong)} of 64000 screen pixel centres differ: ({i},{j}) at "
                      f"({columns[i]},{rows[j]}) is {tuple(centres[j, i])}, not {tuple(screen[j, i])}")
    around = numpy.ones((height, width), dtype=bool)
    around[y:y + h, x:x + w] = False
    if numpy.any(shot[around] != 0):
        faults.append(f"{int(numpy.count_nonzero(numpy.any(shot[around] != 0, axis=1)))} pixels "
                      f"around the {w}x{h} area at ({x},{y}) are not black")
    expected, exact = sharp_scaled(screen, w, h)
    got = shot[y:y + h, x:x + w].astype(numpy.float64)
    off = numpy.abs(got - expected).max(axis=2)
    bad = (exact & (off > 0)) | (off > BLEND_TOLERANCE)
    if numpy.any(bad):
        j, i = numpy.argwhere(bad)[0]
        faults.append(f"{int(numpy.count_nonzero(bad))} display pixels of the area are not its sharp "
                      f"scaling: ({x + i},{y + j}) is {tuple(shot[y + j, x + i])}, not about "
                      f"{tuple(int(round(v)) for v in expected[j, i])}")
    return "; ".join(faults) or None


# ------------------------------------------------------------ the machine

_PR_SET_PDEATHSIG = 1


def _end_with_parent():
    """In QEMU's process before it starts: killed when the test goes, even
    by a signal that gave it no time to close the machine."""
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class Machine:
    """One virtual machine, booted with `device` ("bochs" or "virtio") at
    `size`, the modules of `modules` (None: the device's own) loaded, the
    pictures `pictures` in the show's folder, the `extras` of
    make_initramfs, `cpus` processors."""

    def __init__(self, device, size, modules=None, pictures=None, extras=None, cpus=1):
        check_environment()
        self.size = size
        self.folder = tempfile.mkdtemp(prefix="console-vm-")
        self.output = b""
        self.lines = []
        self.serial = self.monitor = self.process = None
        self.qemu_output = os.path.join(self.folder, "qemu")
        self.next_id = 0
        qemu_device, device_modules = DEVICES[device]
        if modules is None:
            modules = device_modules
        if pictures is None:
            pictures = {PCX: PCX, BMP: BMP}
        initrd = os.path.join(self.folder, "initrd")
        make_initramfs(initrd, [*modules, *ALWAYS_LOADED], pictures, extras)
        serial_path = os.path.join(self.folder, "serial")
        monitor_path = os.path.join(self.folder, "monitor")
        width, height = size
        with open(self.qemu_output, "wb") as qemu_output:
            self.process = subprocess.Popen(
                ["qemu-system-x86_64", "-accel", "tcg", "-cpu", "max", "-m", "512", "-smp", str(cpus),
                 "-kernel", os.path.join(KERNEL, "vmlinuz"), "-initrd", initrd,
                 "-append", "console=ttyS0 quiet loglevel=1 panic=-1",
                 "-vga", "none", "-device", f"{qemu_device},edid=on,xres={width},yres={height}",
                 "-display", "none", "-nodefaults", "-no-user-config",
                 "-chardev", f"socket,id=serial,path={serial_path},server=on,wait=on",
                 "-serial", "chardev:serial",
                 "-monitor", f"unix:{monitor_path},server=on,wait=off",
                 "-no-reboot"],
                stdin=subprocess.DEVNULL, stdout=qemu_output, stderr=subprocess.STDOUT,
                preexec_fn=_end_with_parent)
        try:
            self.serial = self._connect(serial_path)
            self.monitor = self._connect(monitor_path)
            self._monitor_reply()
            self.wait_line("@@ready")
        except BaseException:
            self.close()
            raise

    def _connect(self, path):
        deadline = time.monotonic() + PATIENCE
        while True:
            if self.process.poll() is not None:
                with open(self.qemu_output, errors="replace") as told:
                    raise RuntimeError(f"QEMU ended: {told.read()}")
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(path)
                return connection
            except (FileNotFoundError, ConnectionRefusedError):
                connection.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def close(self):
        for connection in (self.serial, self.monitor):
            if connection is not None:
                connection.close()
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
        if self.process is not None:
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    # ------------------------------------------------------ the serial line

    def _read_serial(self, timeout):
        self.serial.settimeout(timeout)
        try:
            data = self.serial.recv(65536)
        except socket.timeout:
            return
        if not data:
            raise RuntimeError("the machine's serial line closed:\n" + self.transcript())
        self.output += data
        while b"\n" in self.output:
            line, _, self.output = self.output.partition(b"\n")
            self.lines.append(line.rstrip(b"\r").decode(errors="replace"))

    def transcript(self):
        return "\n".join(self.lines[-40:]) + "\n" + self.output.decode(errors="replace")

    def wait_line(self, start, after=0):
        """The first line from the serial line, from line `after` on, that
        starts with `start`; its index and the rest of it."""
        deadline = time.monotonic() + PATIENCE
        seen = after
        while True:
            for index in range(seen, len(self.lines)):
                if self.lines[index].startswith(start):
                    return index, self.lines[index][len(start):].strip()
            seen = len(self.lines)
            if time.monotonic() > deadline:
                raise AssertionError(f"no line {start!r} from the machine:\n" + self.transcript())
            self._read_serial(0.2)

    def run(self, command):
        """`command` run by the machine's shell: its status and output."""
        self.next_id += 1
        name = f"c{self.next_id}"
        self.serial.sendall(f"{name} {command}\n".encode())
        _, rest = self.wait_line(f"@@{name} ")
        status, _, output = rest.partition(" ")
        return int(status), base64.b64decode(output)

    def check(self, command):
        status, output = self.run(command)
        if status != 0:
            raise AssertionError(f"{command!r}: status {status}: {output!r}")
        return output

    # ------------------------------------------------------------ the show

    def start_show(self, environment=(), user=None):
        """The show on tty1, switched to, with TERM=linux and the
        `environment` (VAR=VALUE words); as `user` (a name of the machine's
        /etc/passwd) if given. The console cleared first, so that what the
        show writes is all there is on it."""
        self.show_from = len(self.lines)
        self.check(r"printf '\033[H\033[2J' >/dev/tty1")
        words = " ".join(["env", "-i", "TERM=linux", "PATH=/bin", *environment, "/diaporama/diaporama"])
        if user is not None:
            words = f"su {user} -c '{words}'"
        self.check(f"openvt -c 1 -s /bin/run-show {words}")

    def show_status(self):
        """The show's exit status, or "stopped", once it is told."""
        index, status = self.wait_line("@@show ", self.show_from)
        self.show_from = index + 1
        return status if status == "stopped" else int(status)

    def signal_show(self, name):
        self.check(f"kill -{name} $(pidof diaporama)")

    # ------------------------------------------------------------ the screen

    def _monitor_reply(self):
        data = b""
        self.monitor.settimeout(PATIENCE)
        while not data.endswith(b"(qemu) "):
            chunk = self.monitor.recv(65536)
            if not chunk:
                raise RuntimeError("QEMU's monitor closed")
            data += chunk
        return data

    def monitor_command(self, command):
        self.monitor.sendall(command.encode() + b"\n")
        return self._monitor_reply()

    def key(self, name):
        """A key pressed and let go on the machine's keyboard (QEMU's names:
        spc, alt-f2...)."""
        self.monitor_command(f"sendkey {name}")

    def screen(self):
        """What the machine's display shows: rows of RGB triples."""
        path = os.path.join(self.folder, "screen.ppm")
        if os.path.exists(path):
            os.remove(path)
        self.monitor_command(f"screendump {path}")
        with Image.open(path) as shot:
            return numpy.asarray(shot.convert("RGB"))

    def wait_screen(self, accepts, what):
        """Until the display shows what `accepts` (a screen: None where it
        is accepted, else why not) accepts."""
        deadline = time.monotonic() + PATIENCE
        while True:
            shot = self.screen()
            why = accepts(shot)
            if why is None:
                return shot
            if time.monotonic() > deadline:
                raise AssertionError(f"the display never showed {what}: {why}\n" + self.transcript())
            time.sleep(0.2)

    def wait_until(self, condition, what):
        """Until `condition()` is true."""
        deadline = time.monotonic() + PATIENCE
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"never {what}\n" + self.transcript())
            time.sleep(0.2)

    def wait_picture(self, name):
        """Until the display shows the picture file `name`, sharp-scaled at
        the display's size."""
        screen = picture(name)

        def accepts(shot):
            if shot.shape[:2] != (self.size[1], self.size[0]):
                return f"the display is {shot.shape[1]}x{shot.shape[0]}, not {self.size[0]}x{self.size[1]}"
            return differences(shot, screen)
        return self.wait_screen(accepts, name)

    # ------------------------------------------------------------ the text

    def console_size(self, number=1):
        """tty`number`'s rows and columns."""
        rows, columns = (int(v) for v in self.check(f"stty -F /dev/tty{number} size").split())
        return rows, columns

    def console_text(self, number=1):
        """The rows of tty`number`'s text as the console holds it
        (/dev/vcs`number`), without their trailing blanks."""
        _, columns = self.console_size(number)
        characters = self.check(f"cat /dev/vcs{number}")
        return [characters[start:start + columns].decode("cp437").rstrip()
                for start in range(0, len(characters), columns)]

    def write_mark(self, number=1):
        """The mark written on tty`number`, at its row MARK_ROW."""
        self.check(f"printf '\\033[{MARK_ROW + 1};1H{MARK}' >/dev/tty{number}")

    def wait_mark(self, number=1):
        """Until the display shows tty`number` in text mode with the mark
        on it: the cells of its full blocks solid, in one colour that is
        not black, the cell after them black."""
        rows, columns = self.console_size(number)

        def accepts(shot):
            height, width = shot.shape[:2]
            cell_width, cell_height = width // columns, height // rows
            top = MARK_ROW * cell_height
            blocks = shot[top:top + cell_height, 0:8 * cell_width].reshape(-1, 3)
            after = shot[top:top + cell_height, 8 * cell_width:9 * cell_width]
            if not numpy.all(blocks == blocks[0]) or not numpy.any(blocks[0] != 0):
                return "the mark's full blocks are not on the display"
            if numpy.any(after != 0):
                return "the cell after the mark's blocks is not black"
            return None
        return self.wait_screen(accepts, f"tty{number} in text mode with its mark")

    def text_after_show(self):
        """Once a show is over: the mark written on tty1 and found on the
        display (the console is in text mode again, drawn on the screen),
        then tty1's text, the mark's row left out."""
        self.write_mark()
        self.wait_mark()
        text = self.console_text()
        if len(text) <= MARK_ROW or text[MARK_ROW] != MARK:
            raise AssertionError(f"tty1 does not hold the mark: {text}")
        return text[:MARK_ROW] + text[MARK_ROW + 1:]
