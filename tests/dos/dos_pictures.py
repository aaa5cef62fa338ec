"""What the DOS tests share beside the emulators: pictures of the tests'
own, and the screen that the Linux show's loaders make of a picture file
(PICTURE_DUMP), which DIAPO.COM's must be at every pixel and DAC register."""
import os
import random
import subprocess

from PIL import Image

PICTURE_DUMP = os.environ.get("PICTURE_DUMP", "")


def picture(seed):
    """A 320 x 200 picture of 256 colours: rows of noise, rows of long runs
    of one colour (longer than a PCX run holds), every index used, and a
    palette of 8-bit components whose low two bits the DAC drops."""
    chance = random.Random(seed)
    image = Image.new("P", (320, 200))
    rows = []
    for y in range(200):
        if y % 3 == 0:
            rows.append(bytes(chance.randrange(256) for _ in range(320)))
        else:
            value = (y * 37 + seed) % 256
            rows.append(bytes([value]) * 200 + bytes([255 - value]) * 120)
    image.frombytes(b"".join(rows))
    image.putpalette(bytes(chance.randrange(256) for _ in range(768)))
    return image


def linux_screen(path):
    """The DAC's 768 values, then the 64000 bytes of display memory, as the
    Linux show's loader leaves them for the file at `path`."""
    return subprocess.run([PICTURE_DUMP, path], capture_output=True, check=True, timeout=60).stdout
