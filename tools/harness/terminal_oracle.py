"""The oracle for terminals: what a terminal should show of a screen. In
cells, with half blocks (each cell two screen rows high): where the
screen's area is, and each half cell's colour. In a terminal that tells
its cells' size in pixels: where the screen's area is, how big a kitty
image or sixel picture of it is, and how far a picture's colours are from
the screen's."""
import PIL.Image
import PIL.ImageChops

from harness.oracle import SCREEN_HEIGHT, SCREEN_WIDTH, sample_at


# ----------------------------------------------------------- half blocks

# What a cell shows: its background above and its foreground below, the
# other way round, or its foreground alone.
LOWER_HALF, UPPER_HALF, FULL_BLOCK = "\u2584", "\u2580", "\u2588"


def cell_area(columns, rows):
    """Where the screen goes in a terminal whose cells are twice as tall as
    wide: the largest 4:3 area, in whole cells, centred."""
    width, height = columns, 2 * rows
    if width * 3 >= height * 4:
        area_width, area_height = height * 4 // 3, height
    else:
        area_width, area_height = width, width * 3 // 4
    cells_wide, cells_high = area_width, area_height // 2
    return (columns - cells_wide) // 2, (rows - cells_high) // 2, cells_wide, cells_high


class TerminalExpectation:
    """The pane showing `picture` in 24-bit colour: each half cell the
    colour of the screen pixel that it samples, black around."""

    def __init__(self, picture, columns, rows):
        self.picture = picture
        self.size = (columns, rows)
        self.area = cell_area(columns, rows)
        self.label = f"{picture.label} in a {columns}x{rows} terminal"

    def differences(self, screen, limit=6):
        """Words on what differs; empty when the pane shows the picture."""
        columns, rows = self.size
        x0, y0, width, height = self.area
        found = []
        if len(screen) < rows or any(len(screen[r]) > columns for r in range(rows)):
            return [f"the pane is not {columns}x{rows}: {[len(r) for r in screen[:rows]]}"]
        black = ("rgb", 0, 0, 0)
        wrong = 0
        for row in range(rows):
            for column in range(columns):
                inside = x0 <= column < x0 + width and y0 <= row < y0 + height
                if column >= len(screen[row]):
                    # capture-pane leaves out the blank cells that end a
                    # line, whatever their colour.
                    upper = lower = black
                else:
                    upper, lower = screen[row][column].halves()
                if inside:
                    x = sample_at(column - x0, width, SCREEN_WIDTH)
                    top = 2 * (row - y0)
                    expected = tuple(("rgb", *self.picture.at(x, sample_at(half, 2 * height, SCREEN_HEIGHT)))
                                     for half in (top, top + 1))
                else:
                    expected = (black, black)
                if (upper, lower) != expected:
                    wrong += 1
                    if len(found) < limit:
                        char = screen[row][column].char if column < len(screen[row]) else ""
                        found.append(f"  cell ({column},{row}) {char!r}: "
                                     f"{(upper, lower)}, expected {expected}")
        if wrong:
            found.insert(0, f"{wrong} cells differ from {self.label}")
        return found


# ----------------------------------------------------- pictures of pixels

def expected_placement(columns, rows, pixel_width, pixel_height):
    """(column, row, cells wide, cells high, cell width, cell height): the
    largest 4:3 area in whole cells, centred, above the last row (where the
    cursor that follows a picture must not make the terminal scroll)."""
    cell_width, cell_height = pixel_width // columns, pixel_height // rows
    rows -= 1
    width, height = columns * cell_width, rows * cell_height
    if width * 3 >= height * 4:
        area_width, area_height = height * 4 // 3, height
    else:
        area_width, area_height = width, width * 3 // 4
    wide, high = area_width // cell_width, area_height // cell_height
    return (columns - wide) // 2, (rows - high) // 2, wide, high, cell_width, cell_height


def picture_size(kind, size):
    """The size in pixels of the picture sent: its cells', but sixels come
    in whole bands of six rows."""
    _, _, wide, high, cell_width, cell_height = expected_placement(*size)
    height = high * cell_height
    return wide * cell_width, height - height % 6 if kind == "sixels" else height


def sampled(picture, width, height):
    """The screen as a picture of `width` by `height` pixels shows it:
    nearest neighbour, as a Pillow RGB image."""
    pixels = [bytes(colour) for colour in picture.pixels]
    columns = [sample_at(x, width, SCREEN_WIDTH) for x in range(width)]
    rows = {}
    data = bytearray()
    for y in range(height):
        source = sample_at(y, height, SCREEN_HEIGHT)
        if source not in rows:
            line = pixels[source * SCREEN_WIDTH:(source + 1) * SCREEN_WIDTH]
            rows[source] = b"".join(line[x] for x in columns)
        data += rows[source]
    return PIL.Image.frombytes("RGB", (width, height), bytes(data))


def colour_errors(pixels, picture):
    """How many of `pixels` (a Pillow RGB image) are each number of levels
    (of 255) away from the screen pixel they sample, in the channel
    furthest off."""
    difference = PIL.ImageChops.difference(pixels, sampled(picture, *pixels.size))
    red, green, blue = difference.split()
    return PIL.ImageChops.lighter(PIL.ImageChops.lighter(red, green), blue).histogram()
