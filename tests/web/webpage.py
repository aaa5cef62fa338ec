"""What the page's tests share: the page served on 127.0.0.1 from folders
of the test's own (or opened from them as files), a headless browser
showing it, the page read back as the display's pixels and compared with
what the picture files say, real keys typed into it, what the page says
of its own outside the PC's screen.

WEB_PAGE is the folder that make web builds (index.html, diaporama.js and
diaporama.wasm), SAMPLES the sample pictures, BROWSER "chromium" or
"firefox".
"""
import os
import re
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

    def folder(self, files, gate=None, held=None, page=None, headers=None, dribbled=0):
        """The address of a new folder holding the page and `files` (name:
        bytes). With a threading.Event `gate`, the files named in `held`
        (by default all of `files`) are sent only once it is set; with
        `dribbled`, their first `dribbled` bytes come before it, a few at a
        time. `page` replaces the page's own files (name: bytes, or None
        for a file that the folder lacks); `headers` are sent with every
        response."""
        self.count += 1
        name = f"show{self.count}"
        _GatedHandler.folders[name] = _Settings(gate, set(files if held is None else held) if gate else set(),
                                                dict(headers or {}), dribbled)
        path = os.path.join(self.root, name)
        os.mkdir(path)
        page = page or {}
        for page_file in PAGE_FILES:
            if page_file not in page:
                # Copied: Firefox opens a file that is a link as the file
                # it links to, in the folder of the build.
                shutil.copyfile(os.path.join(PAGE, page_file), os.path.join(path, page_file))
            elif page[page_file] is not None:
                with open(os.path.join(path, page_file), "wb") as f:
                    f.write(page[page_file])
        for file_name, content in files.items():
            with open(os.path.join(path, file_name), "wb") as f:
                f.write(content)
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{name}/index.html"

    def file_url(self, url):
        """The page of the folder at `url`, opened from its file."""
        return "file://" + os.path.join(self.root, url.rsplit("/", 2)[1], "index.html")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.root, ignore_errors=True)


class _Settings:
    def __init__(self, gate=None, held=(), headers=None, dribbled=0):
        self.gate, self.held, self.headers, self.dribbled = gate, held, headers or {}, dribbled


class _GatedHandler(page_server.QuietHandler):
    folders = {}

    def settings(self):
        return self.folders.get(self.path.lstrip("/").partition("/")[0], _Settings())

    def end_headers(self):
        for header, value in self.settings().headers.items():
            self.send_header(header, value)
        super().end_headers()

    def do_GET(self):
        settings = self.settings()
        if self.path.lstrip("/").partition("/")[2] not in settings.held:
            return super().do_GET()
        if not settings.dribbled:
            settings.gate.wait(PATIENCE)
            return super().do_GET()
        # The file's first bytes, ten at a time, then the rest once the
        # gate opens.
        with open(self.translate_path(self.path), "rb") as f:
            content = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        try:
            for start in range(0, settings.dribbled, 10):
                self.wfile.write(content[start:min(start + 10, settings.dribbled)])
                self.wfile.flush()
                time.sleep(0.02)
            settings.gate.wait(PATIENCE)
            self.wfile.write(content[settings.dribbled:])
        except OSError:  # the page went away
            pass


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

    def open(self, files=None, size=(1280, 960), scale=1, gate=None, held=None, page=None, headers=None,
             dribbled=0, from_file=False, emulated_scale=None):
        """The page with `files` beside it (the samples by default), in a
        viewport of `size` CSS pixels at device pixel ratio `scale` (or at
        the protocol's `emulated_scale`), once its script runs: keys typed
        from then on are the new page's (a picture that shows black looks
        the same in the page before). The other arguments are
        Server.folder's; `from_file` opens the page from its file."""
        url = self.server.folder(self.samples if files is None else files, gate, held, page, headers, dribbled)
        if from_file:
            url = self.server.file_url(url)
        if self.browser.scale != scale:
            type(self).browser.close()
            type(self).browser = browsers.BROWSERS[BROWSER](*size, scale)
        self.browser.set_viewport(*size, emulated_scale)
        self.browser.navigate(url)
        # The page's script has run once the document's content is loaded.
        self.browser.wait_until(f"document.URL == {url!r} && "
                                "performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd > 0",
                                PATIENCE)
        self.size, self.scale = size, emulated_scale or scale
        return url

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

    def message(self):
        """What the page says of its own, outside the PC's screen, while it
        shows it; else None."""
        return self.browser.evaluate(
            "(m => m && m.checkVisibility() ? m.textContent.replace(/\\s+/g, ' ').trim() : null)"
            "(document.getElementById('message'))")

    def wait_for_message(self, pattern, timeout=PATIENCE):
        """The page's message once it matches the regular expression
        `pattern`."""
        deadline = time.monotonic() + timeout
        while True:
            message = self.message()
            if message is not None and re.search(pattern, message):
                return message
            if time.monotonic() > deadline:
                self.fail(f"{BROWSER}: the page says {message!r} after {timeout} s, not /{pattern}/")
            time.sleep(0.05)

    def show_through(self, pcx, bmp, key=" "):
        """The show to its end: `pcx`, a key, `bmp`, a key, the signature."""
        self.wait_for(self.expect(pcx))
        self.browser.press(key)
        self.wait_for(self.expect(bmp))
        self.browser.press(key)
        self.wait_for_text(SIGNATURE)


__all__ = ["PageTestCase", "SCREEN_WIDTH", "SCREEN_HEIGHT", "SIGNATURE", "PCX_MISSING", "BMP_MISSING"]
