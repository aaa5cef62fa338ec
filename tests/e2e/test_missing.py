"""A picture that cannot be opened ends the show with a message naming it."""
import os
import unittest

from harness import x11
from harness.oracle import BMP, BMP_MISSING, PCX, PCX_MISSING


class MissingPictures(x11.ServerTestCase):

    def folder_with(self, pcx, bmp):
        """Each picture "file", "none", "directory", "dangling link" or
        "link loop" under its own name."""
        folder = self.folder({PCX: PCX if pcx == "file" else None,
                              BMP: BMP if bmp == "file" else None})
        for name, kind in ((PCX, pcx), (BMP, bmp)):
            path = os.path.join(folder, name)
            if kind == "directory":
                os.mkdir(path)
            elif kind == "dangling link":
                os.symlink("nowhere", path)
            elif kind == "link loop":
                os.symlink(name, path)
        return folder

    def test_first_picture_missing_ends_at_once(self):
        cases = [("none", "file"), ("directory", "file"), ("dangling link", "file"),
                 ("link loop", "file"), ("none", "none")]
        for pcx, bmp in cases:
            with self.subTest(babylon5_pcx=pcx, nuages_bmp=bmp):
                show = self.show(self.folder_with(pcx, bmp))
                status, stdout, stderr = show.finish()
                self.assertEqual(stdout, PCX_MISSING)
                self.assertEqual(status, 0)

    def test_second_picture_missing_ends_after_first(self):
        for bmp in ("none", "directory", "dangling link", "link loop"):
            with self.subTest(nuages_bmp=bmp):
                show = self.show(self.folder_with("file", bmp))
                show.wait_for(self.server.expect(self.pcx))
                show.holds(self.server.expect(self.pcx), 0.5)
                self.server.type("space")
                status, stdout, stderr = show.finish()
                self.assertEqual(stdout, BMP_MISSING)
                self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
