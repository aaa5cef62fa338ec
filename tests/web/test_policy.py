"""The page served with a strict Content-Security-Policy, in a real headless
browser (BROWSER): no script and no style in the page itself, only its own
files, and WebAssembly compiled under 'wasm-unsafe-eval'. The pictures
exact (half the pixels are wrong where the page's style is refused), the
signature; a policy that refuses the compilation is named."""
import unittest

from webpage import PageTestCase

STRICT = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"


class StrictPolicy(PageTestCase):

    def test_the_show_under_the_strict_policy(self):
        self.open(headers={"Content-Security-Policy": STRICT})
        self.show_through(self.pcx, self.bmp)
        self.assertIsNone(self.message())

    def test_a_policy_that_refuses_webassembly(self):
        self.open(headers={"Content-Security-Policy": "default-src 'self'"})
        self.wait_for_message(r"diaporama\.wasm.*Content-Security-Policy.*script-src.*'wasm-unsafe-eval'")
        self.assertIsNone(self.text())


if __name__ == "__main__":
    unittest.main()
