#include "platform/web/page.h"

#include <cstddef>
#include <cstring>
#include <emscripten.h>
#include <string>
#include <string_view>

#include "platform/web/presenter.h"

namespace web {

Page &page()
{
    // Never destroyed: the page outlives the program. Its text screen is
    // placed anew when the page is resized after the show has ended, and the
    // program's last output is flushed to it at exit, among the static
    // objects' destructors.
    static Page *const the_page = new Page;
    return *the_page;
}

namespace {

// The scripts are JavaScript, which clang-format would take for C++.
// clang-format off
// The page's script keeps its elements in `Page` (page.js), and what is this
// run's of the program in its `Module` (program.js). The canvas is only made
// invisible, never taken out of the page, so that its size is known at all
// times.
EM_JS(void, js_show_screen, (int graphics), {
    Page.canvas.style.visibility = graphics ? "" : "hidden";
    Page.text.hidden = !!graphics;
});

EM_JS(void, js_place_text, (int x, int y, int width, int height), { Page.place(x, y, width, height); });

// The canvas covers the page, at the display's pixels, black but for the
// area (x, y, width × height) that the picture covers next: sized anew
// (which makes it all black) only when the page's size changed, else
// filled around the area, which a fill over the whole canvas would take
// milliseconds more to paint.
EM_JS(void, js_clear_canvas, (int width, int height, int x, int y, int area_width, int area_height), {
    if (Page.canvas.width != width || Page.canvas.height != height) {
        Page.canvas.width = width;
        Page.canvas.height = height;
        return;
    }
    const context = Page.context;
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, y);
    context.fillRect(0, y + area_height, width, height - y - area_height);
    context.fillRect(0, y, x, area_height);
    context.fillRect(x + area_width, y, width - x - area_width, area_height);
});

EM_JS(void, js_put_rows, (const uint8_t *rgba, int width, int rows, int x, int y), {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * rows * 4);
    Page.context.putImageData(new ImageData(pixels, width, rows), x, y);
});

EM_JS(void, js_show_text, (const char *text), { Page.text.textContent = UTF8ToString(text); });

EM_JS(void, js_show_ended, (), { Module.ended(); });
// clang-format on

// The two names of the key event being pressed, as the page's script
// writes them for diaporama_key: KeyboardEvent.key, then .code, each in
// 64 bytes.
constexpr std::size_t name_size = 64;
char key_names[2][name_size];

std::string_view name(const char (&text)[name_size]) { return {text, strnlen(text, name_size)}; }

} // namespace

void show_graphics_screen()
{
    page().text_shown = false;
    js_show_screen(1);
}

void place_text()
{
    const pc::Area area = page().area();
    js_place_text(area.x, area.y, area.width, area.height);
}

void show_text_screen()
{
    page().text_shown = true;
    place_text();
    js_show_text(page().text.text().c_str());
    js_show_screen(0);
}

void clear_canvas() { js_clear_canvas(page().width, page().height, 0, 0, 0, 0); }

void clear_around(const pc::Area &area)
{
    js_clear_canvas(page().width, page().height, area.x, area.y, area.width, area.height);
}

void put_rows(std::span<const uint8_t> rgba, int width, int rows, int x, int y)
{
    js_put_rows(rgba.data(), width, rows, x, y);
}

void show_ended() { js_show_ended(); }

void write_text(std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes)
        page().text.write(byte);
    js_show_text(page().text.text().c_str());
}

} // namespace web

using web::page;

extern "C" {

EMSCRIPTEN_KEEPALIVE char *diaporama_key_names() { return &web::key_names[0][0]; }

// A key pressed in the page, its names in diaporama_key_names(); `held` is
// Shift 1, Ctrl 2, Alt 4, the system key 8. What it did: 0 nothing (the
// browser's to handle), 1 keystrokes, 2 the full-screen switch.
EMSCRIPTEN_KEEPALIVE int diaporama_key(int held)
{
    using web::key_names;
    const web::KeyEvent event{.key = web::name(key_names[0]),
                              .code = web::name(key_names[1]),
                              .shift = (held & 1) != 0,
                              .control = (held & 2) != 0,
                              .alt = (held & 4) != 0,
                              .meta = (held & 8) != 0};
    return static_cast<int>(page().keys.press(event));
}

// A tap or a click on the page. What it did: 0 nothing, 1 a keystroke.
EMSCRIPTEN_KEEPALIVE int diaporama_tap() { return static_cast<int>(page().keys.tap()); }

// The page is now `width` × `height` display pixels.
EMSCRIPTEN_KEEPALIVE void diaporama_resize(int width, int height)
{
    if (width == page().width && height == page().height)
        return;
    page().width = width;
    page().height = height;
    if (page().text_shown)
        web::place_text();
    if (page().presenter != nullptr)
        page().presenter->draw();
}

} // extern "C"
