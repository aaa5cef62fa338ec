"""What the page's tests share: the page served on 127.0.0.1 from folders
of the test's own, a headless browser showing it, the page read back as
the display's pixels and compared with what the picture files say, real
keys typed into it.

WEB_PAGE is the folder that make web builds (index.html and
diaporama.wasm), SAMPLES the sample pictures, BROWSER "chromium" or
"firefox".
"""
import os
import shutil
import tempfile
import time
import unittest

import browsers
import page_server
from harness import oracle, timing
from harness.oracle import BMP, PCX, SCREEN_HEIGHT, SCREEN_WIDTH

PAGE = os.environ.get("WEB_PAGE", "")
PAGE_FILES = ("index.html", "diaporama.js", "diaporama.wasm")
BROWSER = os.environ.get("BROWSER", "chromium")
PATIENCE = timing.PATIENCE
TEXT_ROWS = 25


def text_screen(text):
    """The text screen's 25 lines as the page should give them: `text`'s
    lines, then blank lines."""
    lines = text.split("\n")
    return "\n".join(lines + [""] * (TEXT_ROWS - len(lines)))


SIGNATURE = text_screen(oracle.SIGNATURE.decode())
PCX_MISSING = text_screen(oracle.PCX_MISSING.decode())
BMP_MISSING = text_screen(oracle.BMP_MISSING.decode())


class Server:
    """An HTTP server on 127.0.0.1 of the test's own, serving a folder of
    folders: one for each show, holding the page and that show's pictures."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="diaporama-web-")
        self.httpd = page_server.serve(self.root, _GatedHandler)
        self.count = 0

    def folder(self, files, gate=None, held=None):
        """The address of a new folder holding the page and `files` (name:
        bytes). With a threading.Event `gate`, the files named in `held`
        (by default all of `files`) are sent only once it is set."""
        self.count += 1
        name = f"show{self.count}"
        if gate is not None:
            _GatedHandler.gates[name] = (gate, set(files if held is None else held))
        path = os.path.join(self.root, name)
        os.mkdir(path)
        for page_file in PAGE_FILES:
            os.symlink(os.path.join(PAGE, page_file), os.path.join(path, page_file))
        for file_name, content in files.items():
            with open(os.path.join(path, file_name), "wb") as f:
                f.write(content)
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{name}/index.html"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.root, ignore_errors=True)


class _GatedHandler(page_server.QuietHandler):
    gates = {}

    def do_GET(self):
        folder, _, file_name = self.path.lstrip("/").partition("/")
        gate, held = self.gates.get(folder, (None, ()))
        if file_name in held:
            gate.wait(PATIENCE)
        super().do_GET()


def sample_bytes(name):
    with open(os.path.join(oracle.SAMPLES, name), "rb") as f:
        return f.read()


class PageTestCase(unittest.TestCase):
    """One browser and one server for all of a class's shows."""

    @classmethod
    def setUpClass(cls):
        for page_file in PAGE_FILES:
            if not os.path.isfile(os.path.join(PAGE, page_file)):
                raise RuntimeError(f"WEB_PAGE={PAGE!r} has no {page_file}: make web builds it")
        cls.server = Server()
        cls.addClassCleanup(cls.server.close)
        cls.browser = browsers.BROWSERS[BROWSER]()
        cls.addClassCleanup(lambda: cls.browser.close())
        cls.expectations = oracle.Expectations()
        cls.pcx = oracle.sample(PCX)
        cls.bmp = oracle.sample(BMP)
        cls.samples = {PCX: sample_bytes(PCX), BMP: sample_bytes(BMP)}

    def open(self, files=None, size=(1280, 960), scale=1, gate=None, held=None):
        """The page with `files` beside it (the samples by default), in a
        viewport of `size` CSS pixels at device pixel ratio `scale`, once
        its script runs: keys typed from then on are the new page's (a
        picture that shows black looks the same in the page before)."""
        url = self.server.folder(self.samples if files is None else files, gate, held)
        if self.browser.scale != scale:
            type(self).browser.close()
            type(self).browser = browsers.BROWSERS[BROWSER](*size, scale)
        self.browser.set_viewport(*size)
        self.browser.navigate(url)
        # The page's script has run once the document's content is loaded.
        self.browser.wait_until(f"document.URL == {url!r} && "
                                "performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd > 0",
                                PATIENCE)
        self.size, self.scale = size, scale

    def expect(self, picture):
        """The whole viewport, in display pixels, as it should show
        `picture`."""
        display = self.display_size()
        return self.expectations(picture, oracle.screen_area(*display), display)

    def display_size(self):
        return tuple(round(side * self.scale) for side in self.size)

    def wait_for(self, expectation, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.browser.screenshot()
            if expectation.matches(shot):
                return shot
            if time.monotonic() > deadline:
                self.fail(f"{BROWSER}: not {expectation.label} after {timeout} s:\n"
                          f"{expectation.differences(shot)}")
            time.sleep(0.05)

    def holds(self, expectation, seconds=0.3):
        """The page still shows `expectation` after `seconds`: no key was
        taken."""
        time.sleep(seconds)
        shot = self.browser.screenshot()
        self.assertTrue(expectation.matches(shot), expectation.differences(shot))

    def text(self):
        """The text screen's text while it is shown, else None."""
        return self.browser.evaluate(
            "(t => !t || t.hidden ? null : t.textContent)(document.getElementById('text'))")

    def wait_for_text(self, expected, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while True:
            text = self.text()
            if text == expected:
                return
            if time.monotonic() > deadline:
                self.assertEqual(text, expected, f"{BROWSER}: the text screen after {timeout} s")
            time.sleep(0.05)

    def show_through(self, pcx, bmp, key=" "):
        """The show to its end: `pcx`, a key, `bmp`, a key, the signature."""
        self.wait_for(self.expect(pcx))
        self.browser.press(key)
        self.wait_for(self.expect(bmp))
        self.browser.press(key)
        self.wait_for_text(SIGNATURE)


__all__ = ["PageTestCase", "SCREEN_WIDTH", "SCREEN_HEIGHT", "SIGNATURE", "PCX_MISSING", "BMP_MISSING"]
