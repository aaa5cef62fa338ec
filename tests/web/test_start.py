"""A page that cannot start says why, in a real headless browser (BROWSER):
in its own text outside the PC's screen, in the show's language, with how
to serve its folder; the text screen stays the PC's, and pictures that
cannot be fetched are still the show's own missing file."""
import os
import unittest

from webpage import BROWSER, PAGE, PCX_MISSING, SIGNATURE, PageTestCase

SERVE = r"python3 -m http\.server"
# Chromium refuses a page opened from a file its fetches; Firefox lets it
# read the files of its folder.
FETCHES_FROM_FILES = {"chromium": False, "firefox": True}


def page_file(name):
    with open(os.path.join(PAGE, name), "rb") as f:
        return f.read()


class CannotStart(PageTestCase):

    def test_what_the_page_says(self):
        code = page_file("diaporama.wasm")
        cases = [
            ("the code missing", {"diaporama.wasm": None}, rf"diaporama\.wasm.*chargé.*404.*{SERVE}"),
            ("the code cut in half", {"diaporama.wasm": code[:len(code) // 2]},
             rf"diaporama\.wasm.*compilé.*{SERVE}"),
            ("the script missing", {"diaporama.js": None}, rf"diaporama\.js.*{SERVE}"),
        ]
        for label, page, says in cases:
            with self.subTest(label):
                self.open(page=page)
                self.wait_for_message(says)
                self.assertIsNone(self.text())

    def test_opened_from_a_file(self):
        self.open(from_file=True)
        if FETCHES_FROM_FILES[BROWSER]:
            self.show_through(self.pcx, self.bmp)
            self.assertIsNone(self.message())
        else:
            self.wait_for_message(rf"ouverte depuis un fichier.*diaporama\.wasm.*{SERVE}")
            self.assertIsNone(self.text())

    def test_no_picture_to_fetch(self):
        # The show's own message on the text screen, and the page's below:
        # the pictures can be dropped or chosen.
        self.open({}, size=(640, 480))
        self.wait_for_text(PCX_MISSING)
        self.wait_for_message(r"babylon5\.pcx.*Déposez babylon5\.pcx et nuages\.bmp sur la page, ou choisissez-les")

    def test_nothing_said_of_a_show_that_starts(self):
        self.open()
        self.show_through(self.pcx, self.bmp)
        self.assertIsNone(self.message())
        self.assertEqual(self.text(), SIGNATURE)


if __name__ == "__main__":
    unittest.main()
