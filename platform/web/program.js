// One run of the show's program in the page, inside Emscripten's module
// (Module): its folder's pictures in the program's current folder, the
// program started once the first is in, and what the page passes on to it
// (page.js), which starts a run once the page is read. A run that the page has left for another
// (pictures dropped on it) is never woken again.
Module.files = [];
Module.wake = null;
Module.running = false;
Module.over = false;
// Whether the program opened a picture at all.
Module.found = false;

Module.preRun = () => {
  addRunDependency("pictures");
  Module.folder.first().then(files => {
    if (Module != Page.show) return;
    Module.files.push(...files);
    removeRunDependency("pictures");
  });
};

// The code that the page compiles once for every run.
Module.instantiateWasm = (imports, instantiated) => {
  Page.code.then(code => WebAssembly.instantiate(code, imports)).then(instance => {
    if (Module == Page.show) instantiated(instance);
  }, Page.failed);
  return {};
};

Module.onRuntimeInitialized = () => {
  Module.running = true;
  // The size that the observer will confirm, at once: the first picture
  // need not wait for it.
  const size = Page.size || [Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)];
  Module.resize(size[0], size[1]);
  for (const early of Page.early) Module.key(early[0], early[1], early[2]);
  Page.early = [];
};

Module.onAbort = what => Page.say(`Le diaporama s'est arrêté sur une erreur : ${what}.`, "code");

Module.resize = (width, height) => _diaporama_resize(width, height);

// What the show did with a key: false if nothing, the browser's to handle.
Module.key = (key, code, held) => {
  const names = _diaporama_key_names();
  stringToUTF8(key, names, 64);
  stringToUTF8(code, names + 64, 64);
  const press = _diaporama_key(held);
  if (press == 2) {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  } else if (press) {
    Module.pressed();
  }
  return press != 0;
};

Module.tap = () => {
  if (_diaporama_tap()) Module.pressed();
};

// A keystroke: the end of the key wait, or, while the show waits for the
// pictures after the first, a sign that it waits for them.
Module.pressed = () => {
  const wake = Module.wake;
  if (!wake) return Module.folder.waiting();
  Module.wake = null;
  wake();
};

Module.restIn = async () => {
  const files = await Module.folder.rest();
  if (Module != Page.show) await new Promise(() => {});
  Module.files.push(...files);
};

// The show is over: its keys are the browser's again, and the pictures
// that it has not read are let go.
Module.ended = () => {
  Module.over = true;
  Module.files = [];
  if (!Module.found) Page.noPictures(Module.folder);
};
