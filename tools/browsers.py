"""Headless browsers as the tests and the benchmarks drive them: Debian's
Chromium headless shell over the DevTools protocol, Debian's Firefox ESR
over WebDriver BiDi, both through python3-websockets. Each browser is a
process of its own, with a profile of its own that goes with it.

Both give the same few things: a viewport of a size and a device pixel
ratio (the browser's own from its start, or the protocol's emulated one),
navigation, a script's value, the page as the display's pixels (a Pillow
image), real key presses named as KeyboardEvent.key names them ("a", "é",
"Enter", "ArrowUp", "Shift"), with modifiers held, clicks and taps, and
what the page's console received. Chromium also drops files on the page
and chooses them in a file input.
"""
import asyncio
import base64
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websockets
from PIL import Image

from processes import end

CHROMIUM = "/usr/lib/chromium/chromium-headless-shell"
FIREFOX = "/usr/lib/firefox-esr/firefox-esr"
START_PATIENCE = 30.0

# The named keys: DOM code, Windows virtual key (Chromium's events), and
# WebDriver's key value (Firefox's).
NAMED_KEYS = {
    "Enter": ("Enter", 13, "\ue007"), "Escape": ("Escape", 27, "\ue00c"),
    "Backspace": ("Backspace", 8, "\ue003"), "Tab": ("Tab", 9, "\ue004"),
    "ArrowLeft": ("ArrowLeft", 37, "\ue012"), "ArrowUp": ("ArrowUp", 38, "\ue013"),
    "ArrowRight": ("ArrowRight", 39, "\ue014"), "ArrowDown": ("ArrowDown", 40, "\ue015"),
    "Home": ("Home", 36, "\ue011"), "End": ("End", 35, "\ue010"),
    "PageUp": ("PageUp", 33, "\ue00e"), "PageDown": ("PageDown", 34, "\ue00f"),
    "Insert": ("Insert", 45, "\ue016"), "Delete": ("Delete", 46, "\ue017"),
    "Shift": ("ShiftLeft", 16, "\ue008"), "Control": ("ControlLeft", 17, "\ue009"),
    "Alt": ("AltLeft", 18, "\ue00a"), "Meta": ("MetaLeft", 91, "\ue03d"),
    **{f"F{n}": (f"F{n}", 111 + n, chr(0xe031 + n - 1)) for n in range(1, 13)},
}
# Chromium's modifier bits.
MODIFIER_BITS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}


def _character_code(key):
    """DOM code and virtual key of a character key on a US keyboard."""
    if len(key) == 1 and key.isascii() and key.isalpha():
        return f"Key{key.upper()}", ord(key.upper())
    if len(key) == 1 and key.isdigit():
        return f"Digit{key}", ord(key)
    if key == " ":
        return "Space", 32
    return "", 0


class Browser:
    """What both browsers share: the process, its profile, the socket."""

    def __init__(self):
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.profile = tempfile.mkdtemp(prefix="diaporama-browser-")
        self.process = None
        self.socket = None
        self.next_id = 0
        # The protocol's events as they came: (method, params).
        self.events = []

    def run(self, coroutine):
        return self.loop.run_until_complete(coroutine)

    async def _call(self, method, params):
        self.next_id += 1
        message_id = self.next_id
        await self.socket.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            reply = json.loads(await self.socket.recv())
            if "id" not in reply and "method" in reply:
                self.events.append((reply["method"], reply.get("params", {})))
            if reply.get("id") == message_id:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error']} {reply.get('message', '')}")
                return reply.get("result", {})

    def call(self, method, **params):
        return self.run(self._call(method, params))

    def connect(self, url):
        self.socket = self.run(websockets.connect(url, max_size=None, ping_interval=None))

    def wait_until(self, expression, timeout=10.0, interval=0.02):
        """The value of `expression` once it is true; BrowserError after
        `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            # While a page is being replaced there is no page to ask.
            try:
                value, failure = self.evaluate(expression), None
            except BrowserError as error:
                value, failure = None, error
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"still false after {timeout} s: {expression}"
                                   + (f" ({failure})" if failure else ""))
            time.sleep(interval)

    def console(self):
        """What the page's console has received since watch_console(): its
        messages, the page's uncaught exceptions and the browser's own log
        entries, one line each."""
        self.evaluate("0")  # the events that came before this reply
        return [line for method, params in self.events for line in self._console_lines(method, params)]

    def close(self):
        if self.socket is not None:
            try:
                self.run(self.socket.close())
            except Exception:  # the browser may be gone already
                pass
        if self.process is not None:
            end(self.process)
        self.loop.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


class BrowserError(Exception):
    pass


class Chromium(Browser):
    name = "chromium"

    def __init__(self, width=1280, height=960, scale=1):
        super().__init__()
        self.scale = scale
        # The device pixel ratio is the browser's from its start: emulated
        # over the protocol, the page would be drawn at 1 and scaled up.
        arguments = [CHROMIUM, "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                     f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                     f"--force-device-scale-factor={scale}",
                     "--hide-scrollbars", "--no-first-run", "--disable-gpu", "--mute-audio",
                     "about:blank"]
        if os.geteuid() == 0:  # its sandbox refuses root
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        port = self._port()
        deadline = time.monotonic() + START_PATIENCE
        while True:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=2) as reply:
                    pages = [t for t in json.load(reply) if t["type"] == "page"]
                if pages:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise BrowserError("Chromium shows no page")
            time.sleep(0.05)
        self.connect(pages[0]["webSocketDebuggerUrl"])
        self.call("Page.enable")
        self.touch = False
        self.set_viewport(width, height)

    def _port(self):
        path = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + START_PATIENCE
        while True:
            if os.path.exists(path):
                with open(path) as active:
                    line = active.readline().strip()
                if line:
                    return int(line)
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise BrowserError("Chromium did not open its DevTools port")
            time.sleep(0.02)

    def renderer_pids(self):
        """The browser's renderer processes."""
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                # Chromium's children rewrite their command line as one
                # string.
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    command = f.read()
            except OSError:
                continue
            if b"--type=renderer" in command and self.process.pid in self._ancestors(int(entry)):
                pids.append(int(entry))
        return sorted(pids)

    @staticmethod
    def _ancestors(pid):
        found = []
        while pid > 1:
            try:
                with open(f"/proc/{pid}/stat") as f:
                    pid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                break
            found.append(pid)
        return found

    def set_viewport(self, width, height, emulated_scale=None):
        """The page's size in CSS pixels, at the browser's device pixel
        ratio, or at `emulated_scale` as DevTools' device mode has it."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=emulated_scale or 0, mobile=False)

    def watch_console(self):
        self.call("Runtime.enable")
        self.call("Log.enable")

    @staticmethod
    def _console_lines(method, params):
        if method == "Runtime.consoleAPICalled":
            yield f"console.{params['type']}: " + " ".join(
                str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            yield f"{details.get('text')} {details.get('exception', {}).get('description', '')}".strip()
        elif method == "Log.entryAdded":
            entry = params["entry"]
            yield f"{entry['source']} {entry['level']}: {entry['text']}"

    def click(self, x, y, button="left"):
        """A click at (x, y) in CSS pixels, of the mouse's `button`."""
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, clickCount=1)

    def double_click(self, x, y):
        for count in (1, 2):
            for kind in ("mousePressed", "mouseReleased"):
                self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=count)

    def tap(self, x, y):
        """A finger's tap at (x, y) in CSS pixels, on a screen that the page
        sees as a touch screen."""
        if not self.touch:
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            self.touch = True
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def drop_files(self, x, y, paths):
        """The files at `paths` dragged onto the page and dropped at (x, y)."""
        data = {"items": [], "files": [os.path.abspath(path) for path in paths], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.call("Input.dispatchDragEvent", type=kind, x=x, y=y, data=data)

    def choose_files(self, selector, paths):
        """The files at `paths` chosen in the file input that `selector`
        finds."""
        root = self.call("DOM.getDocument", depth=0)["root"]["nodeId"]
        node = self.call("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
        if not node:
            raise BrowserError(f"no {selector} in the page")
        self.call("DOM.setFileInputFiles", nodeId=node, files=[os.path.abspath(path) for path in paths])

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self):
        deadline = time.monotonic() + START_PATIENCE
        while True:
            try:
                data = self.call("Page.captureScreenshot", format="png")["data"]
                break
            except BrowserError:  # right after a navigation: not attached yet
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def press(self, key, modifiers=()):
        bits = 0
        for modifier in modifiers:
            self._key("rawKeyDown", modifier, bits)
            bits |= MODIFIER_BITS[modifier]
        if key in NAMED_KEYS:
            code, virtual_key, _ = NAMED_KEYS[key]
            self.call("Input.dispatchKeyEvent", type="rawKeyDown", key=key, code=code,
                      windowsVirtualKeyCode=virtual_key, modifiers=bits)
            self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                      windowsVirtualKeyCode=virtual_key, modifiers=bits)
        else:
            code, virtual_key = _character_code(key)
            text = key if not bits & (MODIFIER_BITS["Alt"] | MODIFIER_BITS["Control"]) else ""
            self.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", key=key,
                      code=code, text=text, windowsVirtualKeyCode=virtual_key, modifiers=bits)
            self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                      windowsVirtualKeyCode=virtual_key, modifiers=bits)
        for modifier in reversed(modifiers):
            bits &= ~MODIFIER_BITS[modifier]
            self._key("keyUp", modifier, bits)

    def _key(self, kind, modifier, bits):
        code, virtual_key, _ = NAMED_KEYS[modifier]
        self.call("Input.dispatchKeyEvent", type=kind, key=modifier, code=code,
                  windowsVirtualKeyCode=virtual_key, modifiers=bits)


class Firefox(Browser):
    name = "firefox"

    def __init__(self, width=1280, height=960, scale=1):
        super().__init__()
        self.scale = scale
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            prefs.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                        'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
                        'user_pref("browser.aboutwelcome.enabled", false);\n'
                        'user_pref("full-screen-api.transition-duration.enter", "0 0");\n'
                        'user_pref("full-screen-api.transition-duration.leave", "0 0");\n'
                        'user_pref("full-screen-api.warning.timeout", 0);\n'

                        # The device pixel ratio for real: emulated over
                        # BiDi, the page would be drawn at 1 and scaled up.
                        f'user_pref("layout.css.devPixelsPerPx", "{scale}");\n')
        environment = dict(os.environ, HOME=self.profile, MOZ_HEADLESS="1")
        self.log = open(os.path.join(self.profile, "firefox.log"), "w+")
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
             f"--width={width}", f"--height={height}"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, env=environment,
            start_new_session=True)
        deadline = time.monotonic() + START_PATIENCE
        while True:
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", self.log.read())
            if found:
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise BrowserError("Firefox did not open its BiDi port")
            time.sleep(0.05)
        self.connect(found.group(1).rstrip("/") + "/session")
        self.call("session.new", capabilities={})
        # The window that Firefox opens never has the focus when headless
        # (and a page without it is refused full screen): one opened and
        # brought to the front over BiDi has.
        first = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.context = self.call("browsingContext.create", type="window")["context"]
        self.call("browsingContext.activate", context=self.context)
        self.call("browsingContext.close", context=first)
        self.set_viewport(width, height)

    def close(self):
        super().close()
        self.log.close()

    def set_viewport(self, width, height, emulated_scale=None):
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=emulated_scale)

    def watch_console(self):
        self.call("session.subscribe", events=["log.entryAdded"])

    @staticmethod
    def _console_lines(method, params):
        if method == "log.entryAdded":
            yield f"{params.get('type')} {params.get('level')}: {params.get('text')}"

    def _pointer(self, kind, x, y, button, presses=1):
        press = [{"type": "pointerDown", "button": button}, {"type": "pointerUp", "button": button}]
        self.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": kind, "parameters": {"pointerType": kind},
            "actions": [{"type": "pointerMove", "x": round(x), "y": round(y)}] + press * presses}])
        self.call("input.releaseActions", context=self.context)

    def click(self, x, y, button="left"):
        self._pointer("mouse", x, y, {"left": 0, "middle": 1, "right": 2}[button])

    def double_click(self, x, y):
        self._pointer("mouse", x, y, 0, presses=2)

    def tap(self, x, y):
        self._pointer("touch", x, y, 0)

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="none")

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=expression, awaitPromise=True,
                           target={"context": self.context}, resultOwnership="none")
        if result.get("type") == "exception":
            raise BrowserError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return _bidi_value(result["result"])

    def screenshot(self):
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def press(self, key, modifiers=()):
        value = NAMED_KEYS[key][2] if key in NAMED_KEYS else key
        actions = [{"type": "keyDown", "value": NAMED_KEYS[m][2]} for m in modifiers]
        actions += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        actions += [{"type": "keyUp", "value": NAMED_KEYS[m][2]} for m in reversed(modifiers)]
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])


def _bidi_value(remote):
    """A BiDi remote value as Python."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "array":
        return [_bidi_value(item) for item in remote.get("value", [])]
    if kind == "object":
        return {k if isinstance(k, str) else _bidi_value(k): _bidi_value(v) for k, v in remote.get("value", [])}
    return remote.get("value")


BROWSERS = {"chromium": Chromium, "firefox": Firefox}
