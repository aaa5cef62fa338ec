/*
 * The length of the band alone decides how many rows are blended.
 */
#include "platform/web/drawing.h"

#include <cstddef>

namespace web {

void Drawing::draw_rows(int first, std::span<uint8_t> rgba)
{
    const std::size_t row_bytes = static_cast<std::size_t>(blend_.width()) * pc::Rgba8888::units;
    // A width of zero would make the division below fail.
    if (row_bytes == 0)
        return;
    blend_.draw_rows<pc::Rgba8888>(lines_, first, static_cast<int>(rgba.size() / row_bytes), rgba.data(),
                                   row_bytes);
}

} // namespace web
