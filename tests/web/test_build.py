"""make web as a user runs it, into folders of the test's own: the page's
folder, once a build tree of before, holds the page's three files and
nothing else, and nothing in the build's log is a warning.

SOURCE is the source tree.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("SOURCE", "")
PAGE_FILES = ["diaporama.js", "diaporama.wasm", "index.html"]


class MakeWeb(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="diaporama-make-web-")
        cls.addClassCleanup(shutil.rmtree, folder, True)
        cls.page = os.path.join(folder, "page")
        # The page's folder as make web left it before it held the page
        # alone: a build tree.
        os.makedirs(os.path.join(cls.page, "CMakeFiles"))
        for name in ("CMakeCache.txt", "libpc.a"):
            with open(os.path.join(cls.page, name), "w") as f:
                f.write("# of a build before\n")
        # A make of its own, not a part of the one that runs the tests.
        environment = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        build = subprocess.run(
            ["make", "-C", SOURCE, "--no-print-directory", "web", f"WEB_BUILD={cls.page}",
             f"WEB_TREE={os.path.join(folder, 'tree')}"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=environment, timeout=600)
        cls.log = build.stdout
        if build.returncode != 0:
            raise RuntimeError(f"make web failed:\n{cls.log}")

    def test_page_folder_holds_the_page_alone(self):
        self.assertEqual(sorted(os.listdir(self.page)), PAGE_FILES)

    def test_log_has_no_warning(self):
        warnings = [line for line in self.log.splitlines() if re.search(r"warn", line, re.IGNORECASE)]
        self.assertEqual(warnings, [], self.log)


if __name__ == "__main__":
    unittest.main()
