"""The device pixel ratio as the protocols emulate it (DevTools' device
mode, Firefox's BiDi viewport), in a real headless browser (BROWSER):
there the browser's count of the canvas's display pixels is its CSS
pixels while the ratio is 2. The page still draws at the display's
pixels: both pictures exact and crisp, the text screen over the screen
area."""
import unittest

from harness import oracle

from webpage import PageTestCase

SIZE = (800, 600)
EMULATED = 2


class DeviceMode(PageTestCase):

    def test_pictures_at_the_emulated_ratio(self):
        self.open(size=SIZE, emulated_scale=EMULATED)
        self.assertEqual(self.browser.evaluate("devicePixelRatio"), EMULATED)
        self.show_through(self.pcx, self.bmp)
        box = self.browser.evaluate(
            "(r => [r.left, r.top, r.width, r.height])(document.getElementById('text').getBoundingClientRect())")
        area = oracle.screen_area(*SIZE)
        for got, want in zip(box, (area.x, area.y, area.width, area.height)):
            self.assertAlmostEqual(got, want, delta=1)


if __name__ == "__main__":
    unittest.main()
