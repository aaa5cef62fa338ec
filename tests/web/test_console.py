"""The page's console through whole shows, in a real headless browser
(BROWSER): no uncaught exception, no error, no warning, no message at all,
from the page or from the browser, to the signature and after it."""
import time
import unittest

from webpage import SIGNATURE, PageTestCase

# After the signature, what an uncaught exception at the show's end would
# take to reach the console.
AFTER_THE_END = 0.5


class Console(PageTestCase):

    def test_whole_shows_say_nothing(self):
        self.browser.watch_console()
        ways = {"keys": lambda: self.browser.press(" "), "clicks": lambda: self.browser.click(640, 480)}
        for way, press in ways.items():
            with self.subTest(way):
                self.browser.events.clear()
                self.open()
                self.wait_for(self.expect(self.pcx))
                press()
                self.wait_for(self.expect(self.bmp))
                press()
                self.wait_for_text(SIGNATURE)
                time.sleep(AFTER_THE_END)
                self.assertEqual(self.browser.console(), [])


if __name__ == "__main__":
    unittest.main()
