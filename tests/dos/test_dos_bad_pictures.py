"""The damaged pictures of the end-to-end table, shown by DIAPO.COM in
DOSBox and read by the Linux show's loaders (picture_dump): the same colour
index at every pixel and the same DAC. This holds the PC that the Linux
show carries against an emulator of the real one."""
import os
import tempfile
import unittest

from harness.damaged_pictures import bad_first_pictures, bad_second_pictures, write_picture
from harness.oracle import DOS_SIGNATURE as SIGNATURE

import dos_pictures
from dosbox import Case, run_cases

SAMPLES = os.environ.get("SAMPLES", "")


def linux_screen(content, name):
    """(indexes, dac) as the Linux show's loader leaves them for a file of
    `content` named `name`."""
    with tempfile.TemporaryDirectory() as folder:
        write_picture(folder, name, content)
        dump = dos_pictures.linux_screen(os.path.join(folder, name))
    return dump[768:], dump[:768]


def file_of(content):
    return lambda path: write_picture(os.path.dirname(path), os.path.basename(path), content)


class BadPictures(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SAMPLES, "babylon5.pcx"), "rb") as f:
            cls.pcx = f.read()
        with open(os.path.join(SAMPLES, "nuages.bmp"), "rb") as f:
            cls.bmp = f.read()

    def run_table(self, table, bad_name):
        """Each bad file as `bad_name`, the sample as the other picture."""
        good = {"BABYLON5.PCX": self.pcx, "NUAGES.BMP": self.bmp}
        cases = []
        for label, content in table:
            files = dict(good, **{bad_name: content})
            screens = [(*linux_screen(files[name], name.lower()), "space")
                       for name in ("BABYLON5.PCX", "NUAGES.BMP")]
            cases.append(Case(f"{label} as {bad_name.lower()}",
                              {name: file_of(data) for name, data in files.items()}, screens))
        run_cases(cases)
        for case in cases:
            self.assertEqual(case.output, SIGNATURE, case.label)

    def test_bad_first_picture(self):
        self.run_table(bad_first_pictures(self.pcx), "BABYLON5.PCX")

    def test_bad_second_picture(self):
        self.run_table(bad_second_pictures(self.bmp), "NUAGES.BMP")


if __name__ == "__main__":
    unittest.main()
