"""The whole show under Wine, full screen on an Xvfb of 1280 x 960 and of
1920 x 1080: both pictures exact at every pixel centre, sharp-scaled,
black around them, no pointer over them; then the signature on standard
output byte for byte as on Linux; and each picture missing, its message."""
import os
import unittest

from harness import oracle, wine
from harness.oracle import BMP, BMP_MISSING, PCX, PCX_MISSING, SIGNATURE


class Shows:
    """The cases of a display size, mixed into a WineTestCase for each."""

    def expect(self, picture):
        return self.server.expect(picture, oracle.screen_area(*self.server.size))

    def run_show(self, folder):
        show = self.show(folder)
        show.wait_for(self.expect(self.pcx))
        self.server.type("space")
        show.wait_for(self.expect(self.bmp))
        show.holds(self.expect(self.bmp), 0.3)
        self.server.type("space")
        self.assertSignature(show)

    def test_both_pictures_then_signature(self):
        cases = [
            ("names as written", {PCX: PCX, BMP: BMP}),
            ("names in capitals", {PCX: "BABYLON5.PCX", BMP: "NUAGES.BMP"}),
            ("names in mixed case", {PCX: "Babylon5.Pcx", BMP: "nuages.BMP"}),
        ]
        for label, names in cases:
            with self.subTest(label):
                self.run_show(self.folder(names))

    def test_window_covers_display_without_pointer(self):
        server = self.server
        server.prepare_input()
        self.assertTrue(server.pointer_visible(), "the X server shows no pointer at all")
        show = self.show()
        show.wait_for(self.expect(self.pcx))
        self.assertEqual(server.window_geometry(show.window()), (0, 0, *server.size))
        server.prepare_input()
        self.assertFalse(server.pointer_visible(), "the pointer is visible over the picture")
        server.type("Right")
        self.assertSignature(show)


class Display1280x960(Shows, wine.WineTestCase):
    display_size = (1280, 960)


class Display1920x1080(Shows, wine.WineTestCase):
    display_size = (1920, 1080)


class Missing(wine.WineTestCase):
    """A picture that cannot be opened ends the show by itself, with its
    message: a name that is not there, or a folder under that name."""

    def folder_with(self, pcx, bmp):
        folder = self.folder({PCX: PCX if pcx == "file" else None, BMP: BMP if bmp == "file" else None})
        for name, kind in ((PCX, pcx), (BMP, bmp)):
            if kind == "directory":
                os.mkdir(os.path.join(folder, name))
        return folder

    def test_first_picture_missing_ends_at_once(self):
        for pcx, bmp in [("none", "file"), ("directory", "file"), ("none", "none")]:
            with self.subTest(babylon5_pcx=pcx, nuages_bmp=bmp):
                status, stdout, _ = self.show(self.folder_with(pcx, bmp)).finish()
                self.assertEqual((stdout, status), (PCX_MISSING, 0))

    def test_second_picture_missing_ends_after_first(self):
        for bmp in ("none", "directory"):
            with self.subTest(nuages_bmp=bmp):
                show = self.show(self.folder_with("file", bmp))
                show.wait_for(self.server.expect(self.pcx))
                show.holds(self.server.expect(self.pcx), 0.3)
                self.server.type("space")
                status, stdout, _ = show.finish()
                self.assertEqual((stdout, status), (BMP_MISSING, 0))

    def test_signature_in_a_file_as_on_linux(self):
        # A file, not a pipe: the C library's text mode would write CR LF.
        folder = self.folder()
        path = os.path.join(folder, "out")
        show = self.show(folder, output_file=path)
        show.wait_for(self.server.expect(self.pcx))
        self.server.type("space")
        show.wait_for(self.server.expect(self.bmp))
        self.server.type("space")
        status, _, _ = show.finish()
        with open(path, "rb") as output:
            self.assertEqual((output.read(), status), (SIGNATURE, 0))


if __name__ == "__main__":
    unittest.main()
