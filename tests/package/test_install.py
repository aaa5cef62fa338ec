"""The package installed and purged by dpkg in a throwaway root, on an
empty database of the test's own: every file it lists is there after the
install, nothing of it after the purge. And apt finds its dependencies on
this machine."""
import os
import shutil
import subprocess
import tempfile
import unittest

import package


class ThrowawayRoot(unittest.TestCase):

    def setUp(self):
        package.require_package()
        if os.geteuid() != 0:
            self.skipTest("dpkg installs as root only")
        self.root = tempfile.mkdtemp(prefix="diaporama-root-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.database = os.path.join(self.root, "var/lib/dpkg")
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(self.database, folder))
        for name in ("status", "available"):
            open(os.path.join(self.database, name), "w").close()

    def dpkg(self, *arguments):
        # No maintainer script to run in the root, and the log its own.
        run = subprocess.run(["dpkg", f"--root={self.root}", f"--log={self.root}/dpkg.log",
                              "--force-depends", "--force-script-chrootless", *arguments],
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run.stdout

    def status(self):
        run = subprocess.run(["dpkg-query", f"--admindir={self.database}", "-W", "-f=${db:Status-Abbrev}",
                              "diaporama"], capture_output=True, text=True, check=False)
        return run.stdout.strip()

    def test_install_then_purge(self):
        self.dpkg("-i", package.deb())
        self.assertEqual(self.status(), "ii")
        listed = [line for line in self.dpkg("-L", "diaporama").splitlines() if line not in ("", "/.")]
        for path in listed:
            self.assertTrue(os.path.lexists(self.root + path), f"{path} not installed")
        files = {path for path in listed if os.path.isfile(self.root + path)}
        self.assertEqual(files, {"/" + name for name in package.FILES})
        self.assertTrue(os.access(self.root + "/usr/bin/diaporama", os.X_OK))

        self.dpkg("--purge", "diaporama")
        self.assertIn(self.status(), ("", "un"))
        left = [path for path in listed if os.path.lexists(self.root + path)]
        self.assertEqual(left, [])
        # Only dpkg's own database and log remain in the root.
        self.assertEqual(sorted(os.listdir(self.root)), ["dpkg.log", "var"])


class AptSimulation(unittest.TestCase):

    def test_dependencies_resolve(self):
        package.require_package()
        # The package lists read, nothing written: no lock taken, no cache
        # saved.
        run = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends",
                              "-o", "Dir::Cache::pkgcache=", "-o", "Dir::Cache::srcpkgcache=",
                              "-o", "Debug::NoLocking=true", package.deb()],
                             capture_output=True, text=True, check=False,
                             env=dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C"))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertNotIn("unmet dependencies", run.stdout + run.stderr)
        lines = run.stdout.splitlines()
        installed = any(line.startswith("Inst diaporama ") for line in lines) or \
            "diaporama is already the newest version" in run.stdout
        self.assertTrue(installed, run.stdout)
        # Nothing but the package itself is needed.
        others = [line for line in lines if line.startswith("Inst ") and not line.startswith("Inst diaporama ")]
        self.assertEqual(others, [])


if __name__ == "__main__":
    unittest.main()
