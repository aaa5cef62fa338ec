// The page around the show's program: its look, what it says itself
// (outside the PC's screen, in the show's language), the pictures of its
// folder, the keys and taps passed on, the screen's place kept in the
// largest 4:3 area of the page at the display's own pixels. The program's
// code is compiled once; each folder of pictures (the page's own on its
// server, or pictures dropped on the page) is a run of the program of its
// own (program.js), Emscripten's module made anew.
var FIRST_PICTURE = "babylon5.pcx";
var SECOND_PICTURE = "nuages.bmp";

// How to serve the page, said wherever it cannot start.
var SERVE = "Servez le dossier de la page (index.html, diaporama.js, diaporama.wasm) avec ses deux images, " +
  "par exemple avec « python3 -m http.server » dans ce dossier, puis ouvrez http://localhost:8000/.";

// A sentence of the page's own, thrown where it cannot start.
class PageError extends Error {}

var Page = {
  // The page's elements, once the document is read.
  canvas: null,
  text: null,
  probe: null,
  message: null,
  context: null,
  // The run of the program that the page shows: its Module.
  show: null,
  // Keys pressed before the run's program is up are kept for it, as the
  // PC's BIOS keeps those typed while a program loads; the browser handles
  // them too, since the show cannot yet say which it takes.
  early: [],
  // The canvas's size in display pixels, as the browser last laid it out.
  size: null,
  // What the page says now: a picture coming, or why it cannot go on.
  said: null,

  // The page's look, from the script (a strict Content-Security-Policy
  // refuses a style sheet in the page): until the script runs, the page
  // is the browser's plain text saying that it needs its script.
  look: `
html, body { margin: 0; height: 100%; overflow: hidden; background: #000; touch-action: manipulation; }
#screen, #text, #probe { position: absolute; margin: 0; }
#screen { left: 0; top: 0; width: 100%; height: 100%; }
#probe { visibility: hidden; white-space: pre; }
#text, #probe { font-family: "DejaVu Sans Mono", monospace; }
#text { color: #aaa; background: #000; white-space: pre; transform-origin: 0 0; overflow: hidden; }
#message { position: fixed; left: 0; right: 0; bottom: 0; margin: 0; padding: 0.7em 1em;
  font: 16px/1.4 sans-serif; color: #fff; background: #1c2a4a; }
#message:not(.said) { display: none; }
#message label { text-decoration: underline; cursor: pointer; }
`,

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

  // The canvas covers the page; its size in the display's own pixels is
  // the browser's count of them where it agrees with the content box at
  // the device pixel ratio, within a pixel of rounding. Where it does not
  // (DevTools' device mode, Firefox's BiDi viewport: CSS pixels while the
  // ratio is 2 or 3), the content box's is the display's.
  resized(entries) {
    const entry = entries[entries.length - 1];
    const width = Math.round(entry.contentRect.width * devicePixelRatio);
    const height = Math.round(entry.contentRect.height * devicePixelRatio);
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    const agrees = box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1;
    Page.size = agrees ? [box.inlineSize, box.blockSize] : [width, height];
    if (Page.show && Page.show.running) Page.show.resize(Page.size[0], Page.size[1]);
  },

  key(event) {
    if (event.isComposing) return;
    const show = Page.show;
    const held = event.shiftKey | event.ctrlKey << 1 | event.altKey << 2 | event.metaKey << 3;
    if (show && show.over) return;
    if (!show || !show.running) Page.early.push([event.key, event.code, held]);
    // Taken by the show: no scrolling, no search, no shortcut.
    else if (show.key(event.key, event.code, held)) event.preventDefault();
  },

  // A tap, or a click of the main button, anywhere but on what the page
  // says: the key of a phone, which has none.
  clicked(event) {
    const show = Page.show;
    if (event.button != 0 || Page.message.contains(event.target)) return;
    if (show && show.running && !show.over) show.tap();
  },

  // The page's own sentence, outside the PC's screen (null: none); `about`
  // is what it is about, so that it is taken away with it; `choose` adds a
  // way to choose the pictures.
  say(text, about, choose) {
    const message = Page.message;
    Page.said = text ? about : null;
    message.replaceChildren();
    message.classList.toggle("said", !!text);
    if (!text) return;
    message.append(text);
    if (choose) {
      const label = document.createElement("label");
      const input = document.createElement("input");
      input.type = "file";
      input.multiple = true;
      input.accept = ".pcx,.bmp";
      input.hidden = true;
      input.addEventListener("change", () => Page.open(input.files));
      label.append(input, "choisissez-les");
      message.append(" ", label, ".");
    }
  },

  // Why a run could not start: the page's own sentence, or the browser's.
  failed(error) {
    Page.parsed.then(() => Page.say(error instanceof PageError ? error.message
      : `Le code du diaporama, diaporama.wasm, n'a pas pu démarrer : ${error.message}. ${SERVE}`, "code"));
  },

  // The show ended without having found a picture.
  noPictures(folder) {
    Page.say(`${folder.lacking} Déposez ${FIRST_PICTURE} et ${SECOND_PICTURE} sur la page, ou`, "pictures", true);
  },

  // The program's code, compiled as it comes; where it cannot be, why.
  async compile() {
    const response = fetch("diaporama.wasm");
    try {
      return await WebAssembly.compileStreaming(response);
    } catch (error) {
      let answer;
      try {
        answer = await response;
      } catch (failure) {
        throw new PageError(location.protocol == "file:"
          ? "Cette page est ouverte depuis un fichier, et ce navigateur ne la laisse pas y lire son code " +
            `(diaporama.wasm) ni ses images. ${SERVE}`
          : `Le code du diaporama, diaporama.wasm, n'a pas pu être chargé : ${failure.message}. ${SERVE}`);
      }
      if (!answer.ok)
        throw new PageError("Le code du diaporama, diaporama.wasm, n'a pas pu être chargé : le serveur a répondu " +
          `${answer.status} ${answer.statusText}`.trim() + `. ${SERVE}`);
      try {
        // Served as another type than application/wasm: compiled from its
        // bytes.
        if (error instanceof TypeError)
          return await WebAssembly.compile(await (await fetch("diaporama.wasm")).arrayBuffer());
      } catch (failure) {
        error = failure;
      }
      throw new PageError(`Le code du diaporama, diaporama.wasm, n'a pas pu être compilé : ` +
        `${error.message.replace(/\.$/, "")}. ` + (Page.refusesWebAssembly()
          ? "La politique de sécurité du serveur (Content-Security-Policy) refuse de compiler du " +
            "WebAssembly : sa directive script-src doit permettre 'wasm-unsafe-eval'."
          : `Le fichier est peut-être incomplet. ${SERVE}`));
    }
  },

  // Whether the page's policy refuses any WebAssembly, the smallest module
  // too; the browser reports the refusal itself only later.
  refusesWebAssembly() {
    try {
      new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
      return false;
    } catch (error) {
      return true;
    }
  },

  // A picture from the page's folder on its server, under its name or the
  // same in upper case (DOS names have no case, a server's have): `file`,
  // its [name, bytes] once in, null if the server gives none. Once the
  // show has waited a second for it, the page says how much has come.
  download(name) {
    const coming = { name, received: 0, total: null, timer: null, told: false, over: false };
    coming.waited = () => {
      if (!coming.over && !coming.timer)
        coming.timer = setTimeout(() => { coming.told = true; Page.tell(coming); }, 1000);
    };
    coming.file = (async () => {
      for (const tried of [name, name.toUpperCase()]) {
        try {
          const response = await fetch(tried);
          if (!response.ok) continue;
          coming.name = tried;
          return [tried, await Page.read(response, coming)];
        } catch (error) {}
      }
      return null;
    })();
    coming.file.then(() => {
      coming.over = true;
      clearTimeout(coming.timer);
      Page.tell(coming);
    });
    return coming;
  },

  // A response's bytes, counted as they come. The size that the server
  // announces is the file's unless it is encoded (gzip: the encoded size);
  // where it is, the bytes are read straight into an array of that size,
  // else into one that grows.
  async read(response, coming) {
    const length = Number(response.headers.get("Content-Length"));
    const encoded = (response.headers.get("Content-Encoding") || "identity") != "identity";
    coming.total = !encoded && length > 0 ? length : null;
    let reader = null;
    try {
      if (coming.total) reader = response.body.getReader({ mode: "byob" });
    } catch (error) {} // a browser whose response bodies are not byte streams
    if (reader) {
      let buffer = new ArrayBuffer(coming.total);
      let size = 0;
      while (size < buffer.byteLength) {
        const part = await reader.read(new Uint8Array(buffer, size, buffer.byteLength - size));
        buffer = part.value.buffer;
        if (part.done) break;
        size += part.value.byteLength;
        Page.came(coming, size);
      }
      reader.releaseLock();
      return new Uint8Array(buffer, 0, size);
    }
    reader = response.body.getReader();
    let bytes = new Uint8Array(coming.total || 65536);
    let size = 0;
    for (let part = await reader.read(); !part.done; part = await reader.read()) {
      const chunk = part.value;
      if (size + chunk.length > bytes.length) {
        const grown = new Uint8Array(Math.max(bytes.length * 2, size + chunk.length));
        grown.set(bytes.subarray(0, size));
        bytes = grown;
      }
      bytes.set(chunk, size);
      size += chunk.length;
      Page.came(coming, size);
    }
    return size == bytes.length ? bytes : bytes.slice(0, size);
  },

  came(coming, size) {
    coming.received = size;
    if (coming.told) Page.tell(coming);
  },

  // How much of a picture has come, while it comes.
  tell(coming) {
    if (coming.over) {
      if (Page.said == coming) Page.say(null);
      return;
    }
    if (!coming.told || (Page.said && Page.said != coming)) return;
    const number = new Intl.NumberFormat("fr-FR");
    const bytes = coming.received < 2 ? "octet reçu" : "octets reçus";
    const of = coming.total == null ? "" : ` sur ${number.format(coming.total)}`;
    Page.say(`${coming.name} : ${number.format(coming.received)} ${bytes}${of}`, coming);
  },

  // The page's own folder on its server. The first picture is asked for
  // at once (the page preloads it too); the second when the show first
  // waits for a key, while the first is shown, so that their bytes do not
  // share the way. Each picture is given to the program once, and then
  // forgotten here.
  serverFolder() {
    let first = Page.download(FIRST_PICTURE);
    let rest = null;
    first.waited();
    return {
      lacking: `Le serveur n'a pas donné ${FIRST_PICTURE}, la première image du diaporama.`,
      first() {
        const file = first.file;
        first = null;
        return file.then(file => file ? [file] : []);
      },
      rest() {
        rest = rest || Page.download(SECOND_PICTURE);
        return rest.file.then(file => file ? [file] : []);
      },
      // A key came while the show waits for the second picture.
      waiting() {
        if (rest) rest.waited();
      },
    };
  },

  // Pictures dropped on the page, or chosen: the program's folder, all of
  // them at once.
  droppedFolder(files) {
    return {
      lacking: `Aucun des fichiers donnés ne s'appelle ${FIRST_PICTURE}, la première image du diaporama.`,
      first: () => Promise.resolve(files.splice(0)),
      rest: () => Promise.resolve([]),
      waiting() {},
    };
  },

  // A run of the program on `folder`, in place of the one before, which is
  // never woken again.
  start(folder) {
    Page.show = { folder };
    Page.early = [];
    Diaporama(Page.show).catch(() => {});
  },

  // Files dropped or chosen: the show starts again with them, on a blank
  // page.
  async open(files) {
    const read = await Promise.all(Array.from(files, async file =>
      [file.name, new Uint8Array(await file.arrayBuffer())]));
    Page.say(null);
    Page.text.hidden = true;
    Page.text.textContent = "";
    Page.canvas.style.visibility = "";
    Page.canvas.width = Page.canvas.width;
    Page.start(Page.droppedFolder(read));
  },

  dropping(event) {
    if (!event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  },

  dropped(event) {
    if (!event.dataTransfer.files.length) return;
    event.preventDefault();
    Page.open(event.dataTransfer.files);
  },
};

// The program's code compiles, and the first picture comes, while the page
// is read; the program starts once it is read.
Page.code = Page.compile();
Page.folder = Page.serverFolder();
(() => {
  try {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(Page.look);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  } catch (error) { // a browser without constructed style sheets
    const style = document.createElement("style");
    style.textContent = Page.look;
    document.head.append(style);
  }
})();
addEventListener("keydown", Page.key);
addEventListener("click", event => Page.message && Page.clicked(event));
addEventListener("dragover", Page.dropping);
addEventListener("drop", Page.dropped);

// The document read: its elements, the canvas's size from then on, and the
// program's first run, on the page's own folder.
Page.parsed = new Promise(resolve => {
  if (document.readyState == "loading") document.addEventListener("DOMContentLoaded", resolve, { once: true });
  else resolve();
}).then(() => {
  Page.canvas = document.getElementById("screen");
  Page.text = document.getElementById("text");
  Page.probe = document.getElementById("probe");
  Page.message = document.getElementById("message");
  Page.context = Page.canvas.getContext("2d", { alpha: false });
  // The sentence that the page holds until its script runs.
  Page.say(null);
  new ResizeObserver(Page.resized).observe(Page.canvas, { box: "device-pixel-content-box" });
  Page.start(Page.folder);
  Page.folder = null;
});
