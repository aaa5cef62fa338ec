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
#include "platform/sharp_blend.h"

namespace pc::web {

class Drawing {
public:
    // The screen scaled onto `width` × `height` display pixels.
    Drawing(int width, int height) : blend_(width, height) {}

    [[nodiscard]] int width() const { return blend_.width(); }
    [[nodiscard]] int height() const { return blend_.height(); }

    // Display rows `first` on into `rgba`, which holds whole rows: red,
    // green, blue and an opaque alpha byte per pixel, as a canvas's
    // ImageData. The rows past the last are left as they are.
    void draw_rows(const Frame &frame, int first, std::span<uint8_t> rgba) const;

private:
    SharpBlend blend_;
};

} // namespace pc::web

#endif
