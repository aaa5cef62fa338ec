"""make deb builds the package: its name from the project's version, which
the changelog gives too, and in it the show, its rooms in the package's
own folder, the manual page, the sample pictures and the documentation.
The other package tests use what this one builds."""
import os
import subprocess
import unittest

import package


class MakeDeb(unittest.TestCase):

    def test_builds_the_package(self):
        built = package.make_deb(package.DEB_FOLDER)
        self.assertEqual(built.returncode, 0, built.stdout[-4000:])
        changelog = package.output("dpkg-parsechangelog", "-l",
                                   os.path.join(package.SOURCE, "debian", "changelog"), "-S", "Version")
        self.assertEqual(changelog, package.VERSION, "debian/changelog and the CMake project differ")
        self.assertTrue(os.path.isfile(package.deb()), os.listdir(package.DEB_FOLDER))

        fields = {name: package.output("dpkg-deb", "-f", package.deb(), name)
                  for name in ("Package", "Version", "Architecture", "Section", "Depends")}
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"], fields["Section"]),
                         ("diaporama", package.VERSION, package.ARCHITECTURE, "graphics"))
        # Found by dh_shlibdeps in the show and in each room.
        for library in ("libc6", "libxcb1", "libwayland-client0", "libchafa0", "libxkbcommon0"):
            self.assertIn(library, fields["Depends"])

        listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", package.deb()], check=True,
                                 capture_output=True).stdout
        names = subprocess.run(["tar", "-t"], input=listing, check=True,
                               capture_output=True).stdout.decode().split()
        files = sorted(name[2:] for name in names if not name.endswith("/"))
        self.assertEqual(files, sorted(package.FILES))


if __name__ == "__main__":
    unittest.main()
