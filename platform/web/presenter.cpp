#include "platform/web/presenter.h"

#include <algorithm>
#include <cstddef>
#include <emscripten.h>
#include <vector>

#include "platform/pc/frame.h"
#include "platform/web/drawing.h"
#include "platform/web/page.h"

namespace web {

namespace {

// Each band of rows 64 KB at most: the band is program memory, kept small
// (see the page's link options).
constexpr std::size_t band_bytes = 64 * 1024;

// The key wait's sleeps, which it calls itself: the sleep instruments the
// functions on the way by name, and a function that only called one of
// these would be inlined into its caller and lose its name. Until the
// page's script wakes the program: a key was typed. The scripts are
// JavaScript, which clang-format would take for C++.
// clang-format off
EM_ASYNC_JS(void, wait_for_key, (), { await new Promise(resolve => { Module.wake = resolve; }); });

// Until the pictures after the first, which the page fetches while the
// first is shown, are in the program's folder (or known to be missing).
EM_ASYNC_JS(void, wait_for_files, (), { await Module.restIn(); });
// clang-format on

} // namespace

Presenter::Presenter()
{
    page().presenter = this;
    clear_canvas();
    show_graphics_screen();
}

Presenter::~Presenter()
{
    page().presenter = nullptr;
    page().text.clear();
    show_text_screen();
}

void Presenter::draw() const
{
    const pc::Area area = page().area();
    if (area.width <= 0 || area.height <= 0) {
        clear_canvas();
        return;
    }
    clear_around(area);
    const pc::Frame frame;
    Drawing drawing(frame, area.width, area.height);
    const std::size_t row_bytes = static_cast<std::size_t>(area.width) * 4;
    const int band_rows = static_cast<int>(std::max<std::size_t>(1, band_bytes / row_bytes));
    std::vector<uint8_t> band(static_cast<std::size_t>(band_rows) * row_bytes);
    for (int y = 0; y < area.height; y += band_rows) {
        const int rows = std::min(band_rows, area.height - y);
        drawing.draw_rows(y, band);
        put_rows(band, area.width, rows, area.x, area.y + y);
    }
}

std::optional<pc::Keystroke> Presenter::wait_keystroke(pc::KeyBuffer &keys)
{
    draw();
    page().keys.set_waiting(true);
    wait_for_files();
    page().keys.deliver_to(keys);
    while (keys.empty())
        wait_for_key();
    page().keys.set_waiting(false);
    return keys.pop();
}

bool Presenter::wait_readable(int /*fd*/) { return true; }

} // namespace web

// In a web page there is one way of showing the screen: the page.
std::unique_ptr<pc::Presenter> pc::open_presenter() { return std::make_unique<web::Presenter>(); }
