"""The picture loaders checked against other decoders and encoders.

picture_dump (env PICTURE_DUMP) loads one file as the show does and writes
the 256 colour registers (R, G, B, 6 bits each) then the 320x200 screen.
Its result must equal Pillow's reading of the same file, both for the sample
pictures (env SAMPLES) and for pictures that ImageMagick writes here from a
known source picture, whose colours the screen must show pixel for pixel.
"""
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

W, H = 320, 200
PIXELS = W * H
DAC_BYTES = 768

PICTURE_DUMP = os.environ["PICTURE_DUMP"]
SAMPLES = os.environ["SAMPLES"]


def dump(path):
    """(DAC bytes, screen bytes) that the loaders leave for the file."""
    run = subprocess.run([PICTURE_DUMP, path], capture_output=True, timeout=30)
    if run.returncode != 0:
        raise AssertionError(f"picture_dump {path}: exit status {run.returncode}: "
                             f"{run.stderr.decode(errors='replace')}")
    if len(run.stdout) != DAC_BYTES + PIXELS:
        raise AssertionError(f"picture_dump {path}: {len(run.stdout)} bytes written, "
                             f"{DAC_BYTES + PIXELS} expected")
    return run.stdout[:DAC_BYTES], run.stdout[DAC_BYTES:]


def pillow_reading(path):
    """(palette as 768 8-bit values, indices top row first) as Pillow reads them."""
    with Image.open(path) as image:
        if image.mode != "P" or image.size != (W, H):
            raise AssertionError(f"Pillow reads {path} as {image.mode} {image.size}, "
                                 f"not a {W}x{H} palette image")
        palette = bytes(image.getpalette())
        indices = image.tobytes()
    if len(palette) != DAC_BYTES:
        raise AssertionError(f"Pillow finds {len(palette) // 3} colours in {path}, not 256")
    return palette, indices


def first_difference(got, want, describe):
    for position, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return f"first difference at {describe(position)}: {g} instead of {w}"
    return None


def pixel_at(position):
    return f"pixel x={position % W} y={position // W}"


def component_at(position):
    return f"colour {position // 3} component {'RGB'[position % 3]}"


class DecoderComparison(unittest.TestCase):
    def assert_same_as_pillow(self, path):
        dac, screen = dump(path)
        palette, indices = pillow_reading(path)
        self.assertEqual(len(screen), len(indices))
        if screen != indices:
            self.fail(f"{path}: screen indices differ from Pillow's, "
                      + first_difference(screen, indices, pixel_at))
        want_dac = bytes(v >> 2 for v in palette)
        if dac != want_dac:
            self.fail(f"{path}: colour registers differ from Pillow's palette >> 2, "
                      + first_difference(dac, want_dac, component_at))


class SamplePictures(DecoderComparison):
    def test_samples_load_as_pillow_reads_them(self):
        for name in ("babylon5.pcx", "nuages.bmp"):
            with self.subTest(name):
                self.assert_same_as_pillow(os.path.join(SAMPLES, name))


def source_palette():
    """256 different colours; no component is a multiple of 4 more often than
    chance, and red, green and blue run through different orders, so that a
    lost shift or swapped components show."""
    return [((i * 37 + 11) & 255, (i * 101 + 3) & 255, (201 - i * 53) & 255)
            for i in range(256)]


def source_indices():
    """A 320x200 picture in the 256 colours. Every colour appears in a run
    longer than 63 pixels and as an isolated pixel, so whatever order the
    encoder gives the colours, some long runs must be split and some single
    values from 0xC0 up must be written as runs. Runs end at line ends, go on
    across them, and fill whole lines."""
    rng = random.Random(1978)
    out = []

    # Rows 0..: one long run of each colour, in shuffled order, laid end to
    # end so that many of them cross or end at a line end.
    lengths = [64, 65, 100, 126, 127, 128, 189, 190, 200]
    colours = list(range(256))
    rng.shuffle(colours)
    for colour in colours:
        out += [colour] * rng.choice(lengths)
    out += [colours[-1]] * (-len(out) % W)

    # Whole lines of one colour, then one line that changes colour only at
    # its very last pixel.
    for colour in (0, 255, 192, 63, 64, 191):
        out += [colour] * W
    out += [17] * (W - 1) + [200]

    # Isolated pixels: neighbours always differ, every colour every line.
    for y in range(30):
        out += [(x * 3 + y * 7) & 255 for x in range(W)]

    # Runs ending at the line end and the same colour going on at the start
    # of the next line.
    for y in range(16):
        head = [rng.randrange(256) for _ in range(rng.randrange(1, 120))]
        tail_colour = rng.randrange(256)
        row = head + [tail_colour] * (W - len(head))
        out += row
        if y % 2 == 0:
            out += [tail_colour] * rng.randrange(2, 90)
            out += [rng.randrange(256) for _ in range(-len(out) % W)]

    # Mixed content: runs of 1 to 3 and some long ones, random colours; the
    # picture ends on isolated pixels.
    while len(out) < PIXELS:
        length = rng.choice([1, 1, 1, 2, 3, rng.randrange(4, 140)])
        out += [rng.randrange(256)] * length
    out[PIXELS - 8:] = [(k * 29 + 5) & 255 for k in range(8)]
    return bytes(out[:PIXELS])


def pcx_codes(data, pixel_count):
    """(count, value, end position) for each code of a PCX run-length stream
    starting at offset 128; a literal has count 0."""
    position, offset, codes = 0, 128, []
    while position < pixel_count:
        byte = data[offset]
        if byte >= 0xC0:
            count, value = byte & 0x3F, data[offset + 1]
            offset += 2
            position += count
        else:
            count, value = 0, byte
            offset += 1
            position += 1
        codes.append((count, value, position))
    return codes


def check_pcx_fixture(data):
    manufacturer, _version, encoding, bits = data[0:4]
    xmin, ymin, xmax, ymax = struct.unpack_from("<4H", data, 4)
    planes = data[65]
    (bytes_per_line,) = struct.unpack_from("<H", data, 66)
    header = dict(manufacturer=manufacturer, encoding=encoding, bits=bits, planes=planes,
                  bytes_per_line=bytes_per_line, width=xmax - xmin + 1, height=ymax - ymin + 1)
    want = dict(manufacturer=0x0A, encoding=1, bits=8, planes=1,
                bytes_per_line=W, width=W, height=H)
    if header != want:
        raise AssertionError(f"ImageMagick's PCX header is {header}, not {want}")
    if data[-769] != 0x0C:
        raise AssertionError("ImageMagick's PCX has no 256-colour palette at its end")
    codes = pcx_codes(data, PIXELS)
    needed = {
        "a run split at 63": any(count == 63 for count, _, _ in codes),
        "a single value >= 0xC0 written as a run":
            any(count == 1 and value >= 0xC0 for count, value, _ in codes),
        "a literal": any(count == 0 for count, _, _ in codes),
        "a run ending at a line end":
            any(count > 1 and end % W == 0 for count, _, end in codes),
        # Index 0 there would look the same as a screen left as it started.
        "a last pixel other than index 0": codes[-1][1] != 0,
    }
    missing = [what for what, found in needed.items() if not found]
    if missing:
        raise AssertionError(f"ImageMagick's PCX stream lacks {', '.join(missing)}")


def check_bmp_fixture(data):
    (off_bits,) = struct.unpack_from("<I", data, 10)
    header_size, width, height, planes, bits, compression = struct.unpack_from(
        "<IiiHHI", data, 14)
    (colours_used,) = struct.unpack_from("<I", data, 46)
    header = dict(off_bits=off_bits, header_size=header_size, width=width, height=height,
                  planes=planes, bits=bits, compression=compression,
                  colours=colours_used or 256, size=len(data))
    want = dict(off_bits=1078, header_size=40, width=W, height=H, planes=1, bits=8,
                compression=0, colours=256, size=1078 + PIXELS)
    if header != want:
        raise AssertionError(f"ImageMagick's BMP header is {header}, not {want}")


class ImageMagickPictures(DecoderComparison):
    """The source picture written by ImageMagick 6 as 8-bit PCX and as
    uncompressed 8-bit BMP. ImageMagick may put the colours in another order,
    so the screen is checked by the colour that each pixel shows."""

    @classmethod
    def setUpClass(cls):
        convert = shutil.which("convert")
        if convert is None:
            raise AssertionError("ImageMagick's convert is not installed")
        cls.folder = tempfile.TemporaryDirectory(prefix="decoders-")
        cls.palette = source_palette()
        cls.indices = source_indices()
        if len(set(cls.palette)) != 256 or len(set(cls.indices)) != 256:
            raise AssertionError("the source picture must use 256 different colours")
        source = os.path.join(cls.folder.name, "source.ppm")
        with open(source, "wb") as ppm:
            ppm.write(f"P6 {W} {H} 255\n".encode())
            ppm.write(bytes(c for index in cls.indices for c in cls.palette[index]))
        cls.pictures = {}
        for name, output, check in (
                ("pcx", "PCX:", check_pcx_fixture),
                ("bmp", "BMP3:", check_bmp_fixture)):
            path = os.path.join(cls.folder.name, f"picture.{name}")
            options = ["-compress", "None"] if name == "bmp" else []
            subprocess.run([convert, source, "-type", "Palette", *options, output + path],
                           check=True, capture_output=True, timeout=60)
            with open(path, "rb") as written:
                check(written.read())
            cls.pictures[name] = path

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_pictures_load_as_pillow_reads_them(self):
        for name, path in self.pictures.items():
            with self.subTest(name):
                self.assert_same_as_pillow(path)

    def test_every_pixel_shows_its_source_colour(self):
        want = [tuple(c >> 2 for c in self.palette[index]) for index in self.indices]
        for name, path in self.pictures.items():
            with self.subTest(name):
                dac, screen = dump(path)
                registers = [tuple(dac[3 * i:3 * i + 3]) for i in range(256)]
                shown = [registers[index] for index in screen]
                if shown != want:
                    self.fail(f"{name}: " + first_difference(shown, want, pixel_at))


class UnopenableFiles(unittest.TestCase):
    def test_file_that_cannot_be_opened_gives_status_2_and_no_output(self):
        with tempfile.TemporaryDirectory(prefix="decoders-") as folder:
            os.mkdir(os.path.join(folder, "folder.pcx"))
            for name in ("missing.pcx", "missing.bmp", "folder.pcx"):
                with self.subTest(name):
                    run = subprocess.run([PICTURE_DUMP, os.path.join(folder, name)],
                                         capture_output=True, timeout=30)
                    self.assertEqual(run.returncode, 2)
                    self.assertEqual(run.stdout, b"")


if __name__ == "__main__":
    unittest.main()
