"""The show in a web page, in a real headless browser (BROWSER): the
pictures exact at every pixel centre in the page's 4:3 area at the
display's own pixels, black around them, every screen pixel an even block;
the keys; the text screen; missing and damaged pictures."""
import threading
import unittest

from harness import oracle
from harness.damaged_pictures import bad_first_pictures, bad_second_pictures
from harness.oracle import BMP, PCX, bmp_screen, pcx_screen

from webpage import BMP_MISSING, PCX_MISSING, SIGNATURE, PageTestCase


class Screens(PageTestCase):

    def test_pictures_then_signature_at_each_size(self):
        # CSS pixels and device pixel ratio: 4:3, wider than 4:3, and the
        # display's pixels twice and one and a half times as many.
        for size, scale in (((1280, 960), 1), ((1920, 1080), 1), ((1280, 960), 2), ((1000, 700), 1.5)):
            with self.subTest(size=size, scale=scale):
                self.open(size=size, scale=scale)
                self.show_through(self.pcx, self.bmp)

    def test_redrawn_on_resize(self):
        self.open(size=(1280, 960))
        self.wait_for(self.expect(self.pcx))
        for size in ((1920, 1080), (700, 1000), (1280, 960)):
            with self.subTest(size=size):
                self.browser.set_viewport(*size)
                self.size = size
                self.wait_for(self.expect(self.pcx))
        self.browser.press(" ")
        self.wait_for(self.expect(self.bmp))

    def test_text_screen_is_the_page_text_in_the_screen_area(self):
        self.open(size=(1920, 1080))
        self.show_through(self.pcx, self.bmp)
        box = self.browser.evaluate(
            "(r => [r.left, r.top, r.width, r.height])(document.getElementById('text').getBoundingClientRect())")
        area = oracle.screen_area(1920, 1080)
        for got, want in zip(box, (area.x, area.y, area.width, area.height)):
            self.assertAlmostEqual(got, want, delta=1)
        colours = self.browser.evaluate(
            "(s => [s.color, s.backgroundColor])(getComputedStyle(document.getElementById('text')))")
        self.assertEqual(colours, ["rgb(170, 170, 170)", "rgb(0, 0, 0)"])


class Keys(PageTestCase):

    def test_what_each_key_ends(self):
        # A key that DOS gives as one character ends one wait; an extended
        # key is two reads (0, then its scan code), and so ends both.
        cases = [
            ((" ",), "one"), (("Enter",), "one"), (("é",), "one"), (("Escape",), "one"),
            (("a", ("Control",)), "one"), (("Tab", ("Shift",)), "both"),
            (("ArrowUp",), "both"), (("F1",), "both"), (("Delete",), "both"), (("F12", ("Shift",)), "both"),
            (("x", ("Alt",)), "both"), (("1", ("Alt",)), "both"),
        ]
        for press, ends in cases:
            with self.subTest(press=press):
                self.open()
                self.wait_for(self.expect(self.pcx))
                self.browser.press(*press)
                if ends == "one":
                    self.wait_for(self.expect(self.bmp))
                    self.browser.press(" ")
                self.wait_for_text(SIGNATURE)

    def test_modifiers_alone_do_nothing(self):
        self.open()
        self.wait_for(self.expect(self.pcx))
        for modifier in ("Shift", "Control", "Alt", "Meta"):
            self.browser.press(modifier)
        self.holds(self.expect(self.pcx))
        self.browser.press(" ")
        self.wait_for(self.expect(self.bmp))

    def test_keys_typed_ahead(self):
        self.open()
        self.wait_for(self.expect(self.pcx))
        self.browser.press("a")
        self.browser.press("b")
        self.wait_for_text(SIGNATURE)

    def test_key_typed_while_the_pictures_come(self):
        gate = threading.Event()
        self.open(gate=gate)
        self.browser.press(" ")
        gate.set()
        self.wait_for(self.expect(self.bmp))
        self.browser.press(" ")
        self.wait_for_text(SIGNATURE)

    def test_second_picture_slower_than_the_first_key(self):
        # The first picture's wait ends once the second has come, not
        # before: the show would find no file.
        gate = threading.Event()
        self.open(gate=gate, held=[BMP])
        self.wait_for(self.expect(self.pcx))
        self.browser.press(" ")
        self.holds(self.expect(self.pcx))
        gate.set()
        self.wait_for(self.expect(self.bmp))

    def test_keys_the_show_takes_do_not_reach_the_browser(self):
        self.open()
        self.wait_for(self.expect(self.pcx))
        self.browser.evaluate(
            "window.reached = []; addEventListener('keydown', e => reached.push(e.key + ':' + e.defaultPrevented))")
        self.browser.press("Shift")
        self.browser.press(" ")
        self.wait_for(self.expect(self.bmp))
        self.assertEqual(self.browser.evaluate("reached"), ["Shift:false", " :true"])

    def test_alt_enter_switches_full_screen(self):
        self.open()
        self.wait_for(self.expect(self.pcx))
        self.browser.press("Enter", ("Alt",))
        self.browser.wait_until("document.fullscreenElement !== null")
        self.browser.press("Enter", ("Alt",))
        self.browser.wait_until("document.fullscreenElement === null")
        # No keystroke either time: the first picture is still waiting.
        self.size = tuple(self.browser.evaluate("[innerWidth, innerHeight]"))
        self.holds(self.expect(self.pcx))
        self.browser.press(" ")
        self.wait_for(self.expect(self.bmp))


class MissingPictures(PageTestCase):

    def test_each_picture_missing(self):
        cases = [
            ({BMP: self.samples[BMP]}, None, PCX_MISSING),
            ({}, None, PCX_MISSING),
            ({PCX: self.samples[PCX]}, self.pcx, BMP_MISSING),
        ]
        for files, first, message in cases:
            with self.subTest(files=sorted(files)):
                self.open(files, size=(640, 480))
                if first is not None:
                    self.wait_for(self.expect(first))
                    self.browser.press(" ")
                self.wait_for_text(message)

    def test_names_the_server_has_in_upper_case(self):
        self.open({PCX.upper(): self.samples[PCX], BMP.upper(): self.samples[BMP]}, size=(640, 480))
        self.show_through(self.pcx, self.bmp)


class DamagedPictures(PageTestCase):
    """The damaged pictures of the Linux show's table (but those of a
    gigabyte, which a page would have to hold whole), with the same screens."""

    def run_show(self, pcx, bmp, label):
        first = pcx_screen(pcx, f"{label} as babylon5.pcx")
        second = bmp_screen(bmp, f"{label} as nuages.bmp")
        self.open({PCX: pcx, BMP: bmp}, size=(640, 480))
        self.show_through(first, second)

    def test_bad_first_picture(self):
        # A page fetches each picture whole: the files of a gigabyte are
        # left out.
        cases = [(label, content) for label, content in bad_first_pictures(self.samples[PCX])
                 if isinstance(content, bytes)]
        for label, content in cases:
            with self.subTest(label):
                self.run_show(content, self.samples[BMP], label)

    def test_bad_second_picture(self):
        cases = [(label, content) for label, content in bad_second_pictures(self.samples[BMP])
                 if isinstance(content, bytes)]
        for label, content in cases:
            with self.subTest(label):
                self.run_show(self.samples[PCX], content, label)


if __name__ == "__main__":
    unittest.main()
