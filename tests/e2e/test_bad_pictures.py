"""Damaged pictures and files of another kind under the pictures' names: the
show still runs to its end, and each screen shows what the file's bytes make
of it, read the loaders' way (no header field looked at)."""
import io
import os
import unittest

from PIL import Image

import xshow
from xshow import BMP, PCX, SCREEN_HEIGHT, SCREEN_WIDTH

PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT
GIBIBYTE = 1 << 30
# How long a picture may take to be on the screen, however large its file.
USUAL_TIME = 2.0 * xshow.TIME_FACTOR


def screen(palette, indices, label):
    """A Picture of 64000 colour indices through a 768-byte palette."""
    colours = [tuple(xshow.dac_level(c) for c in palette[3 * i:3 * i + 3]) for i in range(256)]
    return xshow.Picture([colours[i] for i in indices], label)


def pcx_screen(data, label):
    """The colour table from the last 768 bytes (from the start of a file too
    short for that seek), then the run-length codes from byte 128 on, until
    64000 pixels, the end of the file or more than 64000 runs of zero."""
    palette = (data[-768:] if len(data) >= 768 else data).ljust(768, b"\0")
    indices = bytearray(PIXELS)
    written, position, empty_runs = 0, 128, 0
    while written < PIXELS and position < len(data) and empty_runs <= PIXELS:
        code = data[position]
        position += 1
        if code >= 0xC0:
            if position == len(data):
                break
            count, value = code & 0x3F, data[position]
            position += 1
            empty_runs += count == 0
        else:
            count, value = 1, code
        end = min(written + count, PIXELS)
        indices[written:end] = bytes([value]) * (end - written)
        written += count
    return screen(palette, indices, label)


def bmp_screen(data, label):
    """The colour table (blue, green, red, reserved) at 54, then rows of 320
    bytes from 1078 on, bottom row first, until the end of the file; the
    cleared screen elsewhere."""
    table = data[54:54 + 1024].ljust(1024, b"\0")
    palette = b"".join(bytes((table[4 * i + 2], table[4 * i + 1], table[4 * i]))
                       for i in range(256))
    indices = bytearray(PIXELS)
    for line in range(SCREEN_HEIGHT):
        row = data[1078 + line * SCREEN_WIDTH:1078 + (line + 1) * SCREEN_WIDTH]
        top = (SCREEN_HEIGHT - 1 - line) * SCREEN_WIDTH
        indices[top:top + len(row)] = row
        if len(row) < SCREEN_WIDTH:
            break
    return screen(palette, indices, label)


def png_of_picture(content):
    """The picture of the file `content` as a PNG file."""
    with Image.open(io.BytesIO(content)) as image:
        output = io.BytesIO()
        image.save(output, "PNG")
        return output.getvalue()


def last_run_code_before(data, limit):
    """The offset of the last run code of the coded pixels below `limit`."""
    position, written, found = 128, 0, None
    while written < PIXELS and position < limit:
        if data[position] >= 0xC0:
            found = position
            written += data[position] & 0x3F
            position += 2
        else:
            written += 1
            position += 1
    return found


def write_picture(folder, name, content):
    """`content` is bytes, or (head, size, tail): a sparse file of `size`
    bytes holding `head` at its start and `tail` at its end. Gives what the
    loaders can read of it."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        if isinstance(content, bytes):
            f.write(content)
            return content
        head, size, tail = content
        f.write(head)
        f.seek(size - len(tail))
        f.write(tail)
    # What the loaders see of the hole is zeros; only the parts that they
    # read matter to the oracle, and they never read far into the hole.
    return head + bytes(64 * 1024) + tail


def bad_first_pictures(pcx):
    """(label, content) for write_picture: damaged forms of the PCX file
    `pcx`, and a file of another kind."""
    pixels_end = len(pcx) - 769  # the marker 0x0C, then the colour table
    run_code = last_run_code_before(pcx, 5000)
    return [
        ("empty file", b""),
        ("one byte", b"\x0a"),
        ("shorter than its header", pcx[:100]),
        ("shorter than a colour table", pcx[:700]),
        ("ending on a run code without its value", pcx[:run_code + 1]),
        ("coded pixels all runs of zero", pcx[:128] + b"\xc0" * 300000 + pcx[-768:]),
        ("1 GiB, mostly a hole", (pcx[:pixels_end], GIBIBYTE, pcx[-768:])),
        ("a PNG picture", png_of_picture(pcx)),
    ]


def bad_second_pictures(bmp):
    """The same for the BMP file `bmp`."""
    return [
        ("empty file", b""),
        ("one byte", b"\x0a"),
        ("shorter than its headers", bmp[:40]),
        ("shorter than its colour table", bmp[:1000]),
        ("rows missing", bmp[:1078 + 150 * SCREEN_WIDTH + 100]),
        ("1 GiB, mostly a hole", (bmp, GIBIBYTE, b"\xff")),
        ("a PNG picture", png_of_picture(bmp)),
    ]


class BadPictures(xshow.ServerTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(xshow.SAMPLES, PCX), "rb") as f:
            cls.pcx_bytes = f.read()
        with open(os.path.join(xshow.SAMPLES, BMP), "rb") as f:
            cls.bmp_bytes = f.read()

    def run_show(self, pcx, bmp, label):
        folder = self.folder({})
        first = pcx_screen(write_picture(folder, PCX, pcx), f"{label} as babylon5.pcx")
        second = bmp_screen(write_picture(folder, BMP, bmp), f"{label} as nuages.bmp")
        show = self.show(folder)
        show.wait_for(self.server.expect(first), timeout=USUAL_TIME)
        show.holds(self.server.expect(first), 0.2)
        self.server.type("space")
        show.wait_for(self.server.expect(second), timeout=USUAL_TIME)
        self.server.type("space")
        self.assertSignature(show)

    def test_bad_first_picture(self):
        for label, content in bad_first_pictures(self.pcx_bytes):
            with self.subTest(label):
                self.run_show(content, self.bmp_bytes, label)

    def test_bad_second_picture(self):
        for label, content in bad_second_pictures(self.bmp_bytes):
            with self.subTest(label):
                self.run_show(self.pcx_bytes, content, label)

    def test_oracle_reads_the_samples_as_pillow_does(self):
        # Otherwise the cases above would prove nothing about the screens.
        self.assertEqual(pcx_screen(self.pcx_bytes, "").pixels, self.pcx.pixels)
        self.assertEqual(bmp_screen(self.bmp_bytes, "").pixels, self.bmp.pixels)


if __name__ == "__main__":
    unittest.main()
