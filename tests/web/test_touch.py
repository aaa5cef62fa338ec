"""Taps and clicks on the page, in a real headless browser (BROWSER): a
phone's tap, or a click of the mouse's main button, is a key press (Enter)
once the show waits for a key, and the text screen at the end is still text
to select."""
import threading
import unittest

from harness.oracle import BMP

from webpage import SIGNATURE, PageTestCase

PHONE = (390, 844)
PHONE_SCALE = 3


class Phone(PageTestCase):
    """A phone: 390 × 844 CSS pixels at three display pixels each, a touch
    screen and no keys."""

    def open_phone(self, **arguments):
        self.open(size=PHONE, scale=PHONE_SCALE, **arguments)

    def tap(self):
        self.browser.tap(PHONE[0] / 2, PHONE[1] / 2)

    def test_taps_through_the_show(self):
        self.open_phone()
        self.wait_for(self.expect(self.pcx))
        self.tap()
        self.wait_for(self.expect(self.bmp))
        self.tap()
        self.wait_for_text(SIGNATURE)

    def test_tap_before_the_show_waits_is_not_kept(self):
        # Tapped while the first picture comes: no picture is passed
        # unseen.
        gate = threading.Event()
        self.open_phone(gate=gate)
        self.tap()
        gate.set()
        self.wait_for(self.expect(self.pcx))
        self.holds(self.expect(self.pcx))
        self.tap()
        self.wait_for(self.expect(self.bmp))

    def test_double_tap_passes_one_picture(self):
        # The second picture is held, so that the first's wait ends only
        # once it has come: both taps are given to that one wait.
        gate = threading.Event()
        self.open_phone(gate=gate, held=[BMP])
        self.wait_for(self.expect(self.pcx))
        self.tap()
        self.tap()
        gate.set()
        self.wait_for(self.expect(self.bmp))
        self.holds(self.expect(self.bmp))
        self.tap()
        self.wait_for_text(SIGNATURE)


class Mouse(PageTestCase):

    def click(self, button="left"):
        self.browser.click(640, 480, button)

    def test_clicks_of_each_button(self):
        # The main button is a key; the others are the browser's.
        for button, moves_on in (("left", True), ("middle", False), ("right", False)):
            with self.subTest(button=button):
                self.open()
                self.wait_for(self.expect(self.pcx))
                self.click(button)
                if moves_on:
                    self.wait_for(self.expect(self.bmp))
                    self.click(button)
                    self.wait_for_text(SIGNATURE)
                else:
                    self.holds(self.expect(self.pcx))

    def test_text_screen_selects_as_text(self):
        self.open()
        self.show_through(self.pcx, self.bmp)
        # The signature's second line, "diaporama@example.org", at the
        # left of the second row of cells.
        cell = 960 / 25
        self.browser.evaluate("getSelection().removeAllRanges()")
        self.browser.double_click(40, cell * 1.5)
        selected = self.browser.evaluate("getSelection().toString()")
        self.assertIn("diaporama", selected)
        self.assertEqual(self.text(), SIGNATURE)


if __name__ == "__main__":
    unittest.main()
