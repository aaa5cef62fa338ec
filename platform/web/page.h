// The page that the show runs in, as the web room's parts see it: the
// screen's place in the page, the canvas of the graphics screen, the text
// of the text screen, and the keys typed there. Its other half is the
// page's script (page.js), which calls the functions exported below.
#ifndef PLATFORM_WEB_PAGE_H
#define PLATFORM_WEB_PAGE_H

#include <cstdint>
#include <span>

#include "platform/pc/screen_geometry.h"
#include "platform/web/keys.h"
#include "platform/web/text_cells.h"

namespace web {

class Presenter;

struct Page {
    Keys keys;
    TextCells text;
    // The page in display pixels, as the last resize gave it.
    int width = 0;
    int height = 0;
    // Where the graphics screen is shown, while it is.
    Presenter *presenter = nullptr;
    bool text_shown = false;

    // The largest 4:3 area of the viewport, where both screens go.
    [[nodiscard]] pc::Area area() const { return pc::screen_area(width, height); }
};

Page &page();

// What the page's script does for the program.
void show_graphics_screen();
void show_text_screen();
// The text screen's cells laid over the screen area.
void place_text();
// The canvas as large as the page, all black.
void clear_canvas();
// The canvas as large as the page, black around `area` (which the caller
// draws over whole).
void clear_around(const pc::Area &area);
// `rows` rows of `width` RGBA pixels into the canvas, the first at (x, y).
void put_rows(std::span<const uint8_t> rgba, int width, int rows, int x, int y);
// Bytes of the program's standard output or error: the text screen's.
void write_text(std::span<const uint8_t> bytes);
// The show is over: the page's keys are the browser's again, and the
// pictures' memory is given back.
void show_ended();

} // namespace web

#endif
