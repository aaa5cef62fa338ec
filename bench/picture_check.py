"""The bench's picture check: a program's settled screen against the picture
it shows, so that no figure is timed on a screen that is not the picture.
Each screen pixel's centre in the largest 4:3 area of the display must have
the picture's colour (as the show's sharp scaling and a nearest-neighbour
floor both give it), and the display must hold more than one colour."""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from harness import oracle


def centres_wrong(shot, picture, tolerance):
    """How many of the picture's 64,000 pixels are not at their centre,
    give or take `tolerance` in each component."""
    area = oracle.screen_area(*shot.size)
    got = shot.convert("RGB").load()
    wrong = 0
    for y in range(oracle.SCREEN_HEIGHT):
        for x in range(oracle.SCREEN_WIDTH):
            have, want = got[area.centre(x, y)], picture.at(x, y)
            if have != want and max(abs(a - b) for a, b in zip(have, want)) > tolerance:
                wrong += 1
    return wrong


# A floor takes the file's 8-bit colours as they are, where the show's DAC
# keeps 6 bits of each: as much as this apart.
FLOOR_TOLERANCE = 4


def check(path, picture_file, label, exact=True, tolerance=0):
    """Stops the bench, saying why, if the screen in `path` (a PPM) is not
    the picture of `picture_file` (`exact`: at every pixel centre, give or
    take `tolerance`), or is one colour."""
    with Image.open(path) as shot:
        shot = shot.convert("RGB")
        if shot.getextrema() and all(low == high for low, high in shot.getextrema()):
            raise SystemExit(f"{label}: the settled screen is one colour, not the picture")
        if exact:
            wrong = centres_wrong(shot, oracle.Picture.from_file(picture_file), tolerance)
            if wrong:
                raise SystemExit(f"{label}: {wrong} of 64000 pixel centres of the settled screen are not "
                                 f"{os.path.basename(picture_file)}'s")
