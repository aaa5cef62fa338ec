"""What a terminal that tells its cells' size in pixels should show: where
the screen's area is, how big a kitty image or sixel picture of it is, and
how far a picture's colours are from the screen's."""
import PIL.Image
import PIL.ImageChops

import xshow
from xshow import SCREEN_HEIGHT, SCREEN_WIDTH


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
    columns = [xshow.sample_at(x, width, SCREEN_WIDTH) for x in range(width)]
    rows = {}
    data = bytearray()
    for y in range(height):
        source = xshow.sample_at(y, height, SCREEN_HEIGHT)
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
