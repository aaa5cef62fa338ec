// The page around the show's program: the pictures fetched from the page's
// own folder into the program's current folder before it starts, the
// screen's place kept in the largest 4:3 area of the page at the display's
// own pixels, the keys passed on, the program's output on the text screen.
var Page = {
  canvas: document.getElementById("screen"),
  text: document.getElementById("text"),
  probe: document.getElementById("probe"),
  wake: null,

  // The screen area, in display pixels: the text screen's 80 × 25 cells
  // fill it.
  place(x, y, width, height) {
    const ratio = devicePixelRatio;
    const style = Page.text.style;
    style.left = x / ratio + "px";
    style.top = y / ratio + "px";
    style.height = height / ratio + "px";
  // The cells are as wide as the font's, stretched across: the probe
    // measures 80 of them in the text screen's font at its size.
    style.fontSize = style.lineHeight = height / ratio / 25 + "px";
    Page.probe.style.fontSize = style.fontSize;
    Page.probe.textContent = "0".repeat(80);
        const columns = Page.probe.getBoundingClientRect().width;
    style.width = columns + "px";
    style.transform = "scaleX(" + width / ratio / columns + ")";
  },

  // The canvas covers the page; its size in the display's own pixels, as
  // the browser lays it out, is the page's.
  resized(entries) {
    const entry = entries[entries.length - 1];
    const box = entry.devicePixelContentBoxSize;
    if (box) _diaporama_resize(box[0].inlineSize, box[0].blockSize);
    else _diaporama_resize(Math.round(entry.contentRect.width * devicePixelRatio),
                           Math.round(entry.contentRect.height * devicePixelRatio));
  },

  // Keys pressed before the program runs are kept for it, as the PC's
  // BIOS keeps those typed while a program loads; the browser handles them
  // too, since the show cannot yet say which it takes.
  early: [],

  key(event) {
    if (event.isComposing) return;
    const held = event.shiftKey | event.ctrlKey << 1 | event.altKey << 2 | event.metaKey << 3;
    if (Page.early) Page.early.push([event.key, event.code, held]);
    // Taken by the show: no scrolling, no search, no shortcut.
    else if (Page.press(event.key, event.code, held)) event.preventDefault();
  },

  // What the show did with a key: false if nothing, the browser's to
  // handle.
  press(key, code, held) {
    const names = _diaporama_key_names();
    stringToUTF8(key, names, 64);
    stringToUTF8(code, names + 64, 64);
    const press = _diaporama_key(held);
    if (press == 2) {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else document.documentElement.requestFullscreen().catch(() => {});
    } else if (press && Page.wake) {
      const wake = Page.wake;
      Page.wake = null;
      wake();
    }
    return press != 0;
  },

  // The program's folder: [name, bytes] of each file fetched (see
  // page_files.cpp).
  files: [],

  write(file) {
    if (file) Page.files.push(file);
  },

  // A DOS name that the server does not have is tried in upper case, as
  // DOS names are; a picture that it does not give at all is a missing
  // file, for the show to report.
  async fetch(name) {
    for (const tried of [name, name.toUpperCase()]) {
      try {
        const response = await fetch(tried);
        if (response.ok) return [tried, new Uint8Array(await response.arrayBuffer())];
      } catch (error) {}
    }
    return null;
  },
};

addEventListener("keydown", Page.key);
// The program starts once the first picture is in; the second is fetched
// while the first is shown, and a key wait ends only once it is in too (see
// wait_for_files), so that the show always finds what the server has.
Page.first = Page.fetch("babylon5.pcx");
Page.rest = null;
Page.fetchRest = () => Page.rest || (Page.rest = Page.fetch("nuages.bmp").then(Page.write));
Page.context = Page.canvas.getContext("2d", { alpha: false });

Module.preRun = () => {
  addRunDependency("pictures");
  Page.first.then(file => {
    Page.write(file);
    removeRunDependency("pictures");
  });
};
// The code that the page started compiling before this script came.
Module.instantiateWasm = (imports, instantiated) => {
  window.diaporamaCode.then(code => WebAssembly.instantiate(code, imports)).then(instantiated);
  return {};
};
Module.onRuntimeInitialized = () => {
  // The size that the observer will confirm, at once: the first picture
  // need not wait for it.
  _diaporama_resize(Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio));
  new ResizeObserver(Page.resized).observe(Page.canvas, { box: "device-pixel-content-box" });
  for (const early of Page.early) Page.press(early[0], early[1], early[2]);
  Page.early = null;
};
Module.onExit = () => removeEventListener("keydown", Page.key);
