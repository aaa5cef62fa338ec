"""The oracle: the show's screens as the picture files say they should look,
decoded independently of the program (by Pillow, or read here the loaders'
way), and the display as it should look once a screen is sharp-scaled into
it; with what the show prints.

SAMPLES is the folder holding the sample pictures, babylon5.pcx and
nuages.bmp.
"""
import os

import numpy
from PIL import Image, ImageChops

SAMPLES = os.environ.get("SAMPLES", "")

PCX = "babylon5.pcx"
BMP = "nuages.bmp"

SIGNATURE = (b"L'equipe diaporama\n"
             b"diaporama@example.org\n"
             b"http://www.example.org/diaporama/")
PCX_MISSING = b"ERREUR: incapable de charger babylon5.pcx!"
BMP_MISSING = b"ERREUR: incapable de charger nuages.bmp!"
# What DIAPO.COM writes under DOS: the same lines, ended as DOS ends them.
DOS_SIGNATURE = SIGNATURE.replace(b"\n", b"\r\n")

SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200
PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT
BLACK = (0, 0, 0)


# ---------------------------------------------------------------- pictures

def dac_level(component):
    """What an 8-bit palette component looks like once it went through the
    6-bit DAC: the low two bits are lost, the rest is scaled to 0..255."""
    return ((component >> 2) * 255 + 31) // 63


class Picture:
    """A 320 x 200 screen as the files say it should look: one RGB triple
    per pixel, row by row from the top."""

    def __init__(self, pixels, label, colours=None):
        assert len(pixels) == SCREEN_WIDTH * SCREEN_HEIGHT
        self.pixels = pixels
        self.label = label
        self.colours = colours  # the 256 colours of the palette, if any

    @classmethod
    def from_file(cls, path):
        """Decoded by Pillow, not by the program: palette indices, upright,
        and the palette as 8-bit components."""
        with Image.open(path) as image:
            if image.size != (SCREEN_WIDTH, SCREEN_HEIGHT) or image.mode != "P":
                raise ValueError(f"{path}: {image.mode} {image.size}, not 320x200 indexed")
            palette = image.getpalette()
            palette += [0] * (768 - len(palette))
            colours = [tuple(dac_level(c) for c in palette[3 * i:3 * i + 3])
                       for i in range(256)]
            pixels = [colours[index] for index in image.getdata()]
        return cls(pixels, os.path.basename(path), colours)

    def at(self, x, y):
        return self.pixels[y * SCREEN_WIDTH + x]


def sample_at(index, count, size):
    """Of `count` equal parts laid over `size` screen pixels, the pixel at
    the centre of part `index`: what each pixel or half cell shows."""
    return (2 * index + 1) * size // (2 * count)


def sample(name):
    return Picture.from_file(os.path.join(SAMPLES, name))


def sharp_samples(source, target):
    """Along one axis, what each of `target` display pixels shows of
    `source` screen pixels under sharp scaling, as the show computes it: a
    whole nearest-neighbour step (the smallest factor that reaches the
    target), then the bilinear fraction. Each is (first, second, weight):
    a blend of two neighbours, `second` weighing `weight`; (x, x, 0) for a
    display pixel that is wholly screen pixel x."""
    factor = max(1, -(-target // source))
    width = source * factor
    samples = []
    for pixel in range(target):
        position = (2 * pixel + 1) * width - target
        left = position // (2 * target)
        weight = (position - left * 2 * target) / (2 * target)
        first = min(max(left, 0), width - 1) // factor
        second = min(max(left + 1, 0), width - 1) // factor
        samples.append((first, first, 0.0) if first == second or weight == 0 else
                       (first, second, weight))
    return samples


def screen_area(width, height):
    """The largest 4:3 area that fits in `width` by `height`, centred."""
    if width * 3 >= height * 4:
        inner = height * 4 // 3
        return Area((width - inner) // 2, 0, inner, height)
    inner = width * 3 // 4
    return Area(0, (height - inner) // 2, width, inner)


class Area:
    """Where the 320 x 200 screen is drawn in the display."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"{self.width}x{self.height} at ({self.x},{self.y})"

    def centre(self, x, y):
        """The display pixel at the middle of screen pixel (x, y)."""
        return (self.x + (2 * x + 1) * self.width // (2 * SCREEN_WIDTH),
                self.y + (2 * y + 1) * self.height // (2 * SCREEN_HEIGHT))


# How far a blended display pixel may be from the exact blend: the
# server's filter weighs in steps of 1/128 and rounds its own way.
BLEND_TOLERANCE = 3


class Channels:
    """A display read back at its screen's own bits, as a screen that is
    not 24 bits deep holds them: `values`, rows of columns of (red, green,
    blue), each channel from 0 to its `maxima` (31, 63 and 31 on a 16-bit
    screen)."""

    def __init__(self, values, maxima):
        self.values = values
        self.maxima = numpy.array(maxima)

    @property
    def size(self):
        return (self.values.shape[1], self.values.shape[0])

    def crop(self, box):
        left, top, right, bottom = box
        return Channels(self.values[top:bottom, left:right], self.maxima)

    def misses(self, expectation):
        """Where the display is not what `expectation` says, at these
        bits: a display pixel that shows one screen pixel has each channel
        of its colour, the DAC's 6 bits at the channel's, within a step; a
        blend is within a step and BLEND_TOLERANCE (at 8 bits) of the
        exact one."""
        expected = numpy.asarray(expectation.image, dtype=numpy.float64)
        exact = numpy.asarray(expectation.exact)[..., 0] == 255
        intensity = numpy.floor((expected * 63 + 127) / 255)
        at_bits = numpy.floor((intensity * self.maxima + 31) / 63)
        got = self.values.astype(numpy.float64)
        wrong_exact = numpy.abs(got - at_bits) > 1
        wrong_blend = numpy.abs(got - expected * self.maxima / 255) > 1 + BLEND_TOLERANCE * self.maxima / 255
        return numpy.where(exact[..., None], wrong_exact, wrong_blend).any(axis=-1)


class Expectation:
    """The whole display as it should look: `picture` sharp-scaled into
    `area`, black everywhere else. Display pixels that show one screen pixel
    must have its colour exactly, and so must the black around the area; the
    lines where two screen pixels meet must be their blend, give or take
    BLEND_TOLERANCE."""

    def __init__(self, picture, area, display_size, region=None):
        """With `region` (x, y, width, height), the expectation covers that
        part of the display alone (a window among others), `area` being
        where the screen goes within it."""
        self.picture = picture
        self.area = area
        self.region = region
        self.display_size = display_size
        if region is not None:
            display_size = region[2:]
        self.size = display_size
        self.label = f"{picture.label} in {area}" + (f" of the window at {region}" if region else "")
        width, height = display_size
        columns = sharp_samples(SCREEN_WIDTH, area.width)
        rows = sharp_samples(SCREEN_HEIGHT, area.height)
        left = bytes(3 * area.x)
        right = bytes(3 * (width - area.x - area.width))
        exact_left, exact_right = b"\xff" * area.x, b"\xff" * (width - area.x - area.width)

        def blend(a, b, weight):
            return tuple(round(p + (q - p) * weight) for p, q in zip(a, b))

        # Each screen row as the display's columns show it.
        lines = []
        for y in range(SCREEN_HEIGHT):
            line = bytearray()
            for first, second, weight in columns:
                colour = picture.at(first, y)
                line += bytes(colour if weight == 0 else blend(colour, picture.at(second, y), weight))
            lines.append(bytes(line))
        exact_columns = bytes(255 if weight == 0 else 0 for _, _, weight in columns)
        blended_row = bytes(area.width)

        data, exact = [], []
        black_row = bytes(3 * width)
        for row in range(height):
            offset = row - area.y
            if not 0 <= offset < area.height:
                data.append(black_row)
                exact.append(b"\xff" * width)
                continue
            first, second, weight = rows[offset]
            if weight == 0:
                line = lines[first]
                mask = exact_columns
            else:
                upper, lower = lines[first], lines[second]
                line = bytes(round(p + (q - p) * weight) for p, q in zip(upper, lower))
                mask = blended_row
            data.append(left + line + right)
            exact.append(exact_left + mask + exact_right)
        self.image = Image.frombytes("RGB", display_size, b"".join(data))
        self.exact = Image.merge("RGB", [Image.frombytes("L", display_size, b"".join(exact))] * 3)

    def row(self, y):
        """Display row `y` as it should be, and whether every pixel of it
        must be exactly that."""
        width = self.size[0]
        exact = self.exact.crop((0, y, width, y + 1)).getextrema()[0][0] == 255
        return self.image.crop((0, y, width, y + 1)).tobytes(), exact

    def _part(self, shot):
        if self.region is None or shot.size != self.display_size:
            return shot
        x, y, width, height = self.region
        return shot.crop((x, y, x + width, y + height))

    def matches(self, shot):
        shot = self._part(shot)
        if shot.size != self.size:
            return False
        if isinstance(shot, Channels):
            return not shot.misses(self).any()
        difference = ImageChops.difference(shot.convert("RGB"), self.image)
        if ImageChops.multiply(difference, self.exact).getbbox() is not None:
            return False
        return difference.point(lambda v: 255 if v > BLEND_TOLERANCE else 0).getbbox() is None

    def differences(self, shot, limit=8):
        """A few words on how `shot` differs: first the screen pixels whose
        centre is wrong, then any other display pixel that is wrong."""
        shot = self._part(shot)
        if shot.size != self.size:
            return f"display is {shot.size}, expected {self.size}"
        if isinstance(shot, Channels):
            rows, columns = numpy.nonzero(shot.misses(self))
            lines = [f"{len(rows)} display pixels differ from {self.label} at channels of "
                     f"{shot.maxima.tolist()}"]
            expected = self.image.load()
            for row, column in list(zip(rows, columns))[:limit]:
                lines.append(f"  display pixel ({column},{row}): {shot.values[row, column].tolist()}, "
                             f"expected {expected[int(column), int(row)]} at 8 bits")
            return "\n".join(lines)
        got = shot.load()
        lines = []
        wrong_centres = 0
        for y in range(SCREEN_HEIGHT):
            for x in range(SCREEN_WIDTH):
                cx, cy = self.area.centre(x, y)
                if got[cx, cy] != self.picture.at(x, y):
                    wrong_centres += 1
                    if len(lines) < limit:
                        lines.append(f"  screen pixel ({x},{y}) at ({cx},{cy}): "
                                     f"{got[cx, cy]}, expected {self.picture.at(x, y)}")
        summary = [f"{wrong_centres} of 64000 pixel centres differ from {self.label}"]
        if wrong_centres == 0:
            expected, exact = self.image.load(), self.exact.load()
            width, height = self.size
            for row in range(height):
                for column in range(width):
                    want, have = expected[column, row], got[column, row]
                    strict = exact[column, row][0] == 255
                    if (want != have) if strict else max(
                            abs(a - b) for a, b in zip(want, have)) > BLEND_TOLERANCE:
                        lines.append(f"  display pixel ({column},{row}): {have}, expected "
                                     f"{want}{'' if strict else ' or near it'}")
                        if len(lines) >= limit:
                            return "\n".join(summary + lines)
        return "\n".join(summary + lines)


class Expectations:
    """Each expectation made once, since making one scales the whole
    picture: by picture, area, display size and region."""

    def __init__(self):
        self._made = {}

    def __call__(self, picture, area, display_size, region=None):
        # The expectation holds its picture, so the picture's id stays its own.
        key = (id(picture), area.x, area.y, area.width, area.height, tuple(display_size), region)
        if key not in self._made:
            self._made[key] = Expectation(picture, area, display_size, region)
        return self._made[key]


# ------------------------------------------------- files read the loaders' way

def screen(palette, indices, label):
    """A Picture of 64000 colour indices through a 768-byte palette."""
    colours = [tuple(dac_level(c) for c in palette[3 * i:3 * i + 3]) for i in range(256)]
    return Picture([colours[i] for i in indices], label)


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
