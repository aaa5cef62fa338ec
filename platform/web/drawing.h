// Drawing the graphics screen into a canvas of the page, at the display's
// own pixels: sharp scaling (every screen pixel the same size, only the
// display lines where two meet blended, as in the windows), a band of rows
// at a time, so that no picture of the whole canvas is ever held besides
// the canvas itself.
#ifndef PLATFORM_WEB_DRAWING_H
#define PLATFORM_WEB_DRAWING_H

#include <cstdint>
#include <span>

#include "platform/pc/frame.h"
#include "platform/pc/sharp_blend.h"

namespace web {

class Drawing {
public:
    // `frame` scaled onto `width` × `height` display pixels; the screen rows
    // scaled across are kept from one band to the next.
    Drawing(const pc::Frame &frame, int width, int height) : blend_(width, height), lines_(frame, blend_) {}
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    // Display rows `first` on into `rgba`, which holds whole rows: red,
    // green, blue and an opaque alpha byte per pixel, as a canvas's
    // ImageData. The rows past the last are left as they are.
    void draw_rows(int first, std::span<uint8_t> rgba);

private:
    pc::SharpBlend blend_;
    pc::SharpBlend::Lines lines_; // after blend_, which it holds on to
};

} // namespace web

#endif
