"""Pictures dropped on the page, or chosen where it says that it could not
fetch any, in headless Chromium (the DevTools protocol drops files; BiDi
has no such thing): they are the page's folder, and the show starts again
with them, from its first picture, whatever the show was doing."""
import os
import shutil
import tempfile
import unittest

from harness.oracle import BMP, PCX, bmp_screen, pcx_screen

from webpage import BMP_MISSING, PCX_MISSING, SIGNATURE, PageTestCase

CHOOSER = "#message input[type=file]"


def other_colours(pcx, bmp):
    """The samples in other colours: each palette's components inverted
    (the PCX's in its last 768 bytes, the BMP's blue, green, red and zero
    from offset 54), the pixels as they are."""
    pcx = pcx[:-768] + bytes(255 - c for c in pcx[-768:])
    table = bytearray(bmp[54:1078])
    for entry in range(256):
        for component in range(3):
            table[entry * 4 + component] ^= 0xFF
    return pcx, bmp[:54] + bytes(table) + bmp[1078:]


class DroppedPictures(PageTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="diaporama-dropped-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        pcx, bmp = other_colours(cls.samples[PCX], cls.samples[BMP])
        cls.other = {PCX: pcx, BMP: bmp}
        cls.other_pcx = pcx_screen(pcx, "babylon5.pcx in other colours")
        cls.other_bmp = bmp_screen(bmp, "nuages.bmp in other colours")

    def files(self, files):
        """`files` (name: bytes) written to a folder of their own, their
        paths."""
        folder = tempfile.mkdtemp(dir=self.folder)
        paths = []
        for name, content in files.items():
            paths.append(os.path.join(folder, name))
            with open(paths[-1], "wb") as f:
                f.write(content)
        return paths

    def drop(self, files):
        self.browser.drop_files(640, 480, self.files(files))

    def test_dropped_where_the_server_has_none(self):
        self.open({})
        self.wait_for_text(PCX_MISSING)
        self.drop(self.samples)
        self.show_through(self.pcx, self.bmp)
        self.assertIsNone(self.message())

    def test_dropped_at_each_moment_of_a_show(self):
        # The first picture shown, the second, the signature, a missing
        # picture's message: the show starts again on the dropped ones.
        moments = {
            "first picture": [self.pcx],
            "second picture": [self.pcx, self.bmp],
            "signature": [self.pcx, self.bmp, SIGNATURE],
            "missing second picture": [self.pcx, BMP_MISSING],
        }
        for moment, screens in moments.items():
            with self.subTest(moment):
                self.open(None if moment != "missing second picture" else {PCX: self.samples[PCX]})
                for number, screen in enumerate(screens):
                    if number:
                        self.browser.press(" ")
                    if isinstance(screen, str):
                        self.wait_for_text(screen)
                    else:
                        self.wait_for(self.expect(screen))
                self.drop(self.other)
                self.show_through(self.other_pcx, self.other_bmp)

    def test_chosen_where_the_page_says_it_could_fetch_none(self):
        self.open({})
        self.wait_for_message("choisissez-les")
        self.browser.choose_files(CHOOSER, self.files(self.samples))
        self.show_through(self.pcx, self.bmp)

    def test_names_the_show_does_not_read(self):
        # Dropped under other names, the pictures are no folder for the
        # show: its own message, and the page's.
        self.open()
        self.wait_for(self.expect(self.pcx))
        self.drop({"photo.pcx": self.samples[PCX], "nuages.bmp": self.samples[BMP]})
        self.wait_for_text(PCX_MISSING)
        self.wait_for_message(r"Aucun des fichiers donnés ne s'appelle babylon5\.pcx")
        self.drop({"BABYLON5.PCX": self.samples[PCX], "Nuages.Bmp": self.samples[BMP]})
        self.show_through(self.pcx, self.bmp)


if __name__ == "__main__":
    unittest.main()
