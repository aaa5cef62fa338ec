"""DIAPO.COM in Bochs, which, unlike DOSBox, enforces real mode's 64 KiB
segment limits as a real CPU does: the start-up's unreal mode is what lets
the show write display memory at A0000h through 32-bit offsets. Bochs boots
a floppy of the test's own (bochs_dos.S: a boot sector and the few DOS
services the show uses, which report on port E9h); the screen at each key
wait must be the Linux loaders' (picture_dump) at every pixel and DAC
register, and the output the signature. Booted into virtual 8086 mode, as
under EMM386, the program must refuse to run."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import timing
from harness.oracle import DOS_SIGNATURE as SIGNATURE
from xvfb import Xvfb

from dos_pictures import linux_screen, picture

HERE = os.path.dirname(os.path.abspath(__file__))
DIAPO_COM = os.environ.get("DIAPO_COM", "")
PATIENCE = timing.scaled(120.0)
SECTOR = 512
# The display combination code asked of the BIOS (int 10h AX=1A00h): a VGA
# answers it, an older card does not.
VGA_QUERY = b"\x1a\x00"

BOCHSRC = """\
megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
floppya: 1_44={image}, status=inserted
boot: floppy
display_library: x
speaker: enabled=0
port_e9_hack: enabled=1
clock: sync=none
cpu: ips=200000000
log: {log}
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
"""

# A program of the test's own that writes one byte at offset 10000h of its
# segment, past real mode's limit, without unreal mode: Bochs must stop it.
PAST_THE_LIMIT = bytes([
    0x66, 0xBF, 0x00, 0x00, 0x01, 0x00,  # mov edi, 10000h
    0x67, 0xC6, 0x07, 0x01,              # mov byte [edi], 1
    0xB8, 0x00, 0x4C, 0xCD, 0x21,        # mov ax, 4C00h; int 21h
])


def sectors(data):
    return (len(data) + SECTOR - 1) // SECTOR


def padded(data):
    return data + bytes(sectors(data) * SECTOR - len(data))


class Bochs:
    """Boots `program` with two picture files from a floppy, and gives the
    records of bochs_dos.S, up to the program's end, as (kind, bytes)."""

    def __init__(self, program, first, second, virtual_8086=False, missing=None):
        self.folder = tempfile.mkdtemp(prefix="bochs-")
        objects = os.path.join(self.folder, "dos.o")
        boot = os.path.join(self.folder, "dos.bin")
        subprocess.run(["clang", "--target=i386-unknown-none-code16", "-march=i386", "-c",
                        os.path.join(HERE, "bochs_dos.S"), "-o", objects], check=True, timeout=60)
        subprocess.run(["ld.lld", "-Ttext=0x7C00", "-e", "_start", "--oformat", "binary", objects, "-o", boot],
                       check=True, timeout=60)
        with open(boot, "rb") as f:
            dos = bytearray(f.read())
        lengths = 0x1D0
        for i, data in enumerate((program, first, second)):
            dos[lengths + 2 * i:lengths + 2 * i + 2] = sectors(data).to_bytes(2, "little")
        dos[lengths + 6:lengths + 8] = int(virtual_8086).to_bytes(2, "little")
        if missing is not None:
            # A name no file has: the first byte of its entry cleared.
            dos[dos.index(missing.encode() + b"\0")] = 0
        dos[lengths + 8:lengths + 12] = len(first).to_bytes(4, "little")
        dos[lengths + 12:lengths + 16] = len(second).to_bytes(4, "little")
        image = bytes(dos) + padded(program) + padded(first) + padded(second)
        self.image = os.path.join(self.folder, "floppy.img")
        with open(self.image, "wb") as f:
            f.write(image.ljust(1474560, b"\0"))
        self.config = os.path.join(self.folder, "bochsrc")
        self.log = os.path.join(self.folder, "bochs.log")
        with open(self.config, "w") as f:
            f.write(BOCHSRC.format(image=self.image, log=self.log))

    def run(self):
        # Debian's Bochs has its debugger built in, and starts in it: told to
        # continue, it runs the machine. Its window goes to an X server of
        # the test's own.
        output = os.path.join(self.folder, "e9.txt")
        xvfb = Xvfb(800, 600)
        with open(output, "wb") as out:
            process = subprocess.Popen(["bochs", "-q", "-f", self.config], stdin=subprocess.PIPE,
                                       stdout=out, stderr=subprocess.STDOUT, cwd=self.folder,
                                       env=dict(os.environ, DISPLAY=xvfb.name))
        process.stdin.write(b"c\n")
        process.stdin.flush()
        records = []
        try:
            deadline = time.monotonic() + PATIENCE
            while not records or records[-1][0] not in "XGU":
                if time.monotonic() > deadline:
                    raise AssertionError(f"Bochs: no end within {PATIENCE} s; records so far {[r[0] for r in records]}")
                if process.poll() is not None:
                    with open(output, errors="replace") as f:
                        raise AssertionError(f"Bochs ended early: {f.read()[-2000:]}")
                time.sleep(0.1)
                records = self.records(output)
        finally:
            process.kill()
            process.wait()
            process.stdin.close()
            xvfb.close()
        return records

    @staticmethod
    def records(path):
        """The records among Bochs's own lines; whole lines only, as the
        last one may still be being written."""
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")[:-1]
        found = []
        for line in lines:
            line = line.strip()
            if line[:1] in (b"W", b"S", b"V", b"v", b"X", b"G", b"U") and all(c in b"0123456789ABCDEF" for c in line[1:]):
                found.append((chr(line[0]), bytes.fromhex(line[1:].decode())))
        return found

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class UnrealMode(unittest.TestCase):

    def boot(self, program, first, second, virtual_8086=False, missing=None):
        """The records, with the show's own video calls only: not the calls
        that the BIOS makes of its service meanwhile, nor their ends."""
        bochs = Bochs(program, first, second, virtual_8086, missing)
        try:
            booted = bochs.run()
        finally:
            bochs.close()
        records, depth = [], 0
        for record in booted:
            if record[0] == "v":
                depth -= 1
                continue
            if record[0] != "V" or depth == 0:
                records.append(record)
            depth += record[0] == "V"
        return records

    def pictures(self):
        """Two pictures of the test's own, as files, and the screens that
        the Linux loaders make of them."""
        with tempfile.TemporaryDirectory() as folder:
            first, second = os.path.join(folder, "babylon5.pcx"), os.path.join(folder, "nuages.bmp")
            picture(3).save(first, "PCX")
            picture(4).save(second, "BMP")
            screens = [linux_screen(first), linux_screen(second)]
            with open(first, "rb") as f:
                pcx = f.read()
            with open(second, "rb") as f:
                bmp = f.read()
        return pcx, bmp, screens

    def test_bochs_enforces_the_limit(self):
        # Otherwise the show below would prove nothing of unreal mode.
        records = self.boot(PAST_THE_LIMIT, b"", b"")
        self.assertEqual(records[-1][0], "G", records)

    def test_show(self):
        pcx, bmp, screens = self.pictures()
        with open(DIAPO_COM, "rb") as f:
            program = f.read()
        records = self.boot(program, pcx, bmp)
        # The display asked whether it is a VGA, graphics mode, the two key
        # waits, text mode, then the signature.
        self.assertEqual([kind for kind, _ in records], ["V", "V", "S", "S", "V", "W", "X"], [r[0] for r in records])
        self.assertEqual(records[0][1], VGA_QUERY)
        records = records[1:]
        self.assertEqual(records[0][1], b"\x00\x13")
        self.assertEqual(records[3][1], b"\x00\x03")
        for number, (expected, (_, got)) in enumerate(zip(screens, records[1:3])):
            self.assertEqual(got[:768], expected[:768], f"screen {number + 1}: DAC")
            wrong = sum(a != b for a, b in zip(got[768:], expected[768:]))
            self.assertEqual(wrong, 0, f"screen {number + 1}: {wrong} of 64000 pixels differ")
        self.assertEqual(records[4][1], b"\x01" + SIGNATURE, "the signature, on standard output")
        self.assertEqual(records[5][1], b"\x00")

    def test_missing_pictures(self):
        # Text mode before the message, and no key wait without the first.
        pcx, bmp, screens = self.pictures()
        with open(DIAPO_COM, "rb") as f:
            program = f.read()
        for name, expected in (
                ("babylon5.pcx", [("V", VGA_QUERY), ("V", b"\x00\x13"), ("V", b"\x00\x03")]),
                ("nuages.bmp", [("V", VGA_QUERY), ("V", b"\x00\x13"), ("S", screens[0]), ("V", b"\x00\x03")])):
            with self.subTest(name):
                records = self.boot(program, pcx, bmp, missing=name)
                message = f"ERREUR: incapable de charger {name}!".encode()
                self.assertEqual(records, expected + [("W", b"\x01" + message), ("X", b"\x00")])


class VirtualMode(unittest.TestCase):

    def test_refused(self):
        # In virtual 8086 mode, as under EMM386: one line on the standard
        # error handle, the end with status 1, and nothing else asked of
        # the machine (no video mode switch, no file, no port).
        with open(DIAPO_COM, "rb") as f:
            program = f.read()
        bochs = Bochs(program, b"", b"", virtual_8086=True)
        try:
            records = bochs.run()
        finally:
            bochs.close()
        self.assertEqual(records, [
            ("W", b"\x02diaporama: le processeur est en mode virtuel 8086 (EMM386 ?), il faut le mode r\x82el\r\n"),
            ("X", b"\x01")])


if __name__ == "__main__":
    unittest.main()
