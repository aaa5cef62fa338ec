"""Two builds of the same sources, in different folders, make the same
packages, byte for byte."""
import filecmp
import glob
import os
import shutil
import unittest

import package


class SecondBuild(unittest.TestCase):

    def test_is_identical(self):
        package.require_package()
        again = package.DEB_FOLDER + "-again"
        self.addCleanup(shutil.rmtree, again, True)
        built = package.make_deb(again)
        self.assertEqual(built.returncode, 0, built.stdout[-4000:])
        first = sorted(os.path.basename(path) for path in glob.glob(os.path.join(package.DEB_FOLDER, "*.deb")))
        second = sorted(os.path.basename(path) for path in glob.glob(os.path.join(again, "*.deb")))
        self.assertEqual(second, first)
        self.assertIn(os.path.basename(package.deb()), first)
        for name in first:
            with self.subTest(name):
                self.assertTrue(filecmp.cmp(os.path.join(package.DEB_FOLDER, name), os.path.join(again, name),
                                            shallow=False), f"{name} differs between the two builds")


if __name__ == "__main__":
    unittest.main()
