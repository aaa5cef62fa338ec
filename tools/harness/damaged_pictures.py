"""Damaged pictures and files of another kind under the pictures' names: the
table that the Linux show, the web page and DIAPO.COM are each given, and
the files written from it. What each should show is the oracle's
(pcx_screen, bmp_screen: the file's bytes read the loaders' way)."""
import io
import os

from PIL import Image

from harness import oracle
from harness.oracle import PIXELS, SCREEN_WIDTH

GIBIBYTE = 1 << 30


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


class DamagedShows:
    """The table's cases as whole shows, for a test case of a display's
    driver (its server, show, folder and assertSignature): the show runs to
    its signature, each screen showing what the file's bytes make of it.
    `usual_time` is how long a picture may take to be on the screen,
    however large its file."""

    usual_time = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(oracle.SAMPLES, oracle.PCX), "rb") as f:
            cls.pcx_bytes = f.read()
        with open(os.path.join(oracle.SAMPLES, oracle.BMP), "rb") as f:
            cls.bmp_bytes = f.read()

    def run_show(self, pcx, bmp, label):
        folder = self.folder({})
        first = oracle.pcx_screen(write_picture(folder, oracle.PCX, pcx), f"{label} as babylon5.pcx")
        second = oracle.bmp_screen(write_picture(folder, oracle.BMP, bmp), f"{label} as nuages.bmp")
        show = self.show(folder)
        show.wait_for(self.server.expect(first), timeout=self.usual_time)
        show.holds(self.server.expect(first), 0.2)
        self.server.type("space")
        show.wait_for(self.server.expect(second), timeout=self.usual_time)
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
