"""make deb builds from the files that git tracks: a file that is only lying
in the checkout (the README's DOS step leaves a dos/ folder) stays out of
the package's sources."""
import os
import shutil
import subprocess
import tempfile
import unittest

import package


class PackageSources(unittest.TestCase):

    def test_an_untracked_file_stays_out(self):
        inside = subprocess.run(["git", "-C", package.SOURCE, "rev-parse", "--is-inside-work-tree"],
                                capture_output=True, text=True)
        if inside.stdout.strip() != "true":
            self.skipTest("the source tree is no git checkout")
        top = tempfile.mkdtemp(prefix="diaporama-sources-")
        self.addCleanup(shutil.rmtree, top, True)
        checkout = os.path.join(top, "diaporama")
        # The working tree's tracked files, as a checkout of their own.
        os.makedirs(checkout)
        tracked = subprocess.run(["git", "-C", package.SOURCE, "ls-files", "-z"], check=True,
                                 capture_output=True).stdout.split(b"\0")
        for name in filter(None, tracked):
            source = os.path.join(package.SOURCE.encode(), name)
            if os.path.exists(source):
                target = os.path.join(checkout.encode(), name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(source, target)
        git = ["git", "-C", checkout, "-c", "user.name=test", "-c", "user.email=test@localhost"]
        subprocess.run([*git, "init", "--quiet"], check=True)
        subprocess.run([*git, "add", "--all"], check=True)
        subprocess.run([*git, "commit", "--quiet", "--message", "tracked"], check=True)
        os.makedirs(os.path.join(checkout, "dos"))
        with open(os.path.join(checkout, "dos", "DIAPO.COM"), "wb") as stray:
            stray.write(b"\xc3")
        folder = os.path.join(top, "deb")
        built = subprocess.run(["make", "-C", checkout, "--no-print-directory", "deb", f"DEB_BUILD={folder}"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               env={name: value for name, value in os.environ.items()
                                    if name not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")})
        self.assertEqual(built.returncode, 0, built.stdout[-4000:])
        sources = os.path.join(folder, f"diaporama-{package.VERSION}")
        self.assertTrue(os.path.isfile(os.path.join(sources, "debian", "rules")))
        self.assertFalse(os.path.exists(os.path.join(sources, "dos")), os.listdir(sources))


if __name__ == "__main__":
    unittest.main()
