"""The show's web page against a floor page (bench/web_floor.html: the least
a page does to show the picture, a PNG decoded and drawn into a canvas over
the same 4:3 area at the display's pixels), in headless Chromium at
1280 x 960, both served on 127.0.0.1 from one folder.

Each run is a fresh browser, so that each page has a renderer process of
its own. The first picture: a script that the protocol adds to every page
before its own notes, after each drawing into a canvas (putImageData,
drawImage), the end of the frame that paints it (an animation frame, then
a message taken after its painting), in milliseconds from the navigation's
start; the figure is the last such moment once the page has drawn nothing
for half a second. Peak
memory: the renderer's VmHWM, from /proc, with the picture up. Then the CPU
that the renderer uses over five seconds of nothing (the sum of its
threads' CPU clocks, from /proc), the show waiting at its first key. The
page's own files are counted as gzip -9 makes them. Last, the memory that
the renderer holds (VmRSS) at the text screen, half a second after the
signature, after a first picture of 50 MB (the sample with 50 MB more
before its palette, which the show does not read) against the same after
the samples: the pictures' memory given back.
"""
import gzip
import os
import shutil
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import browsers
import page_server
from processes import peak_kb, resident_kb

VIEWPORT = (1280, 960)
PAGE_FILES = ("index.html", "diaporama.js", "diaporama.wasm")
SETTLED = 0.5
GIVE_UP = 15.0
IDLE_SECONDS = 5
IDLE_RUNS = 3
LARGE_PICTURE = 50 << 20
MEMORY_RUNS = 3
AT_THE_TEXT_SCREEN = 0.5

# After each draw, the frame that presents it: the next animation frame's
# callbacks run before that frame is painted, and a message posted from
# them is taken once the painting is done.
NOTE_DRAWING = """
(() => {
  window.lastPresented = null;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { window.lastPresented = performance.now(); };
  let waiting = false;
  const proto = CanvasRenderingContext2D.prototype;
  for (const name of ["putImageData", "drawImage"]) {
    const original = proto[name];
    proto[name] = function (...rest) {
      const result = original.apply(this, rest);
      if (!waiting) {
        waiting = true;
        requestAnimationFrame(() => { waiting = false; channel.port2.postMessage(0); });
      }
      return result;
    };
  }
})();
"""


def _cpu_ms(pid):
    """The CPU time of all of the process's threads, in ms."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat", encoding="ascii") as schedstat:
                total += int(schedstat.read().split()[0])
        except OSError:  # a thread that ended meanwhile
            pass
    return total / 1e6


def _measure(url, idle=0):
    with browsers.Chromium(*VIEWPORT) as browser:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=NOTE_DRAWING)
        browser.navigate(url)
        deadline = time.monotonic() + GIVE_UP
        last, since = None, time.monotonic()
        while True:
            drawn = browser.evaluate("window.lastPresented")
            now = time.monotonic()
            if drawn != last:
                last, since = drawn, now
            elif drawn is not None and now - since >= SETTLED:
                break
            if now > deadline:
                raise SystemExit(f"{url}: nothing drawn after {GIVE_UP} s")
            time.sleep(0.02)
        renderers = browser.renderer_pids()
        figures = {"first_picture_ms": last, "peak_rss_kb": max(peak_kb(pid) for pid in renderers)}
        if idle:
            before = sum(_cpu_ms(pid) for pid in renderers)
            time.sleep(idle)
            figures["idle_cpu_ms"] = sum(_cpu_ms(pid) for pid in renderers) - before
        return figures


def _text_screen_kb(url):
    """The renderer's resident memory at the text screen, in KiB, after the
    show through its two pictures."""
    with browsers.Chromium(*VIEWPORT) as browser:
        browser.navigate(url)
        # The program has taken the screen; the two keys are kept for its
        # two waits.
        browser.wait_until("document.getElementById('screen').width > 300", GIVE_UP)
        browser.press(" ")
        browser.press(" ")
        browser.wait_until("!document.getElementById('text').hidden && "
                           "document.getElementById('text').textContent.includes('diaporama')", GIVE_UP)
        time.sleep(AT_THE_TEXT_SCREEN)
        return sum(resident_kb(pid) for pid in browser.renderer_pids())


def page_sizes(page):
    """The page's own files, gzip -9 sizes in bytes, by name."""
    sizes = {}
    for name in PAGE_FILES:
        with open(os.path.join(page, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    return sizes


def web_start_up(page, samples, runs, progress):
    """{"runs": {"diaporama": runs, "floor": runs}, each run's figures in
    turn, "idle_cpu_ms": {name: the most of the waits}, "sizes":
    page_sizes, "text_screen_kb": {"samples": kb, "large": kb}, run by
    run}"""
    folder = tempfile.mkdtemp(prefix="diaporama-bench-web-")
    httpd = page_server.serve(folder)
    try:
        for name in PAGE_FILES:
            shutil.copyfile(os.path.join(page, name), os.path.join(folder, name))
        for name in ("babylon5.pcx", "nuages.bmp"):
            shutil.copyfile(os.path.join(samples, name), os.path.join(folder, name))
        shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_floor.html"),
                        os.path.join(folder, "floor.html"))
        with Image.open(os.path.join(samples, "babylon5.pcx")) as picture:
            picture.save(os.path.join(folder, "babylon5.png"))
        base = f"http://127.0.0.1:{httpd.server_address[1]}/"
        pages = {"diaporama": base + "index.html", "floor": base + "floor.html"}
        for url in pages.values():  # the files into the caches
            _measure(url)
        results = {name: [] for name in pages}
        for turn in range(runs):
            progress(f"web page: run {turn + 1} of {runs}")
            for name in (pages if turn % 2 == 0 else reversed(list(pages))):
                results[name].append(_measure(pages[name]))
        idle = {name: [] for name in pages}
        for turn in range(IDLE_RUNS):
            progress(f"web page: {IDLE_SECONDS} s key wait {turn + 1} of {IDLE_RUNS}")
            for name, url in pages.items():
                idle[name].append(_measure(url, IDLE_SECONDS)["idle_cpu_ms"])
        large = os.path.join(folder, "large")
        os.mkdir(large)
        for name in PAGE_FILES + ("nuages.bmp",):
            shutil.copyfile(os.path.join(folder, name), os.path.join(large, name))
        with open(os.path.join(samples, "babylon5.pcx"), "rb") as f:
            pcx = f.read()
        with open(os.path.join(large, "babylon5.pcx"), "wb") as f:
            f.write(pcx[:-769] + bytes(LARGE_PICTURE) + pcx[-769:])
        memory = {"samples": [], "large": []}
        for turn in range(MEMORY_RUNS):
            progress(f"web page: the text screen's memory {turn + 1} of {MEMORY_RUNS}")
            memory["samples"].append(_text_screen_kb(pages["diaporama"]))
            memory["large"].append(_text_screen_kb(base + "large/index.html"))
    finally:
        httpd.shutdown()
        httpd.server_close()
        shutil.rmtree(folder, ignore_errors=True)

    return {"runs": results, "idle_cpu_ms": {name: max(idle[name]) for name in pages},
            "sizes": page_sizes(page), "text_screen_kb": memory}


if __name__ == "__main__":
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    print(web_start_up(os.path.join(top, "build-web"), os.path.join(top, "samples"),
                       int(sys.argv[1]) if len(sys.argv) > 1 else 5, lambda text: print(text, file=sys.stderr)))
