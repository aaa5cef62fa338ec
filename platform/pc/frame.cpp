/*
 * Copies the palette when built but reads display memory live, so a later palette change needs a
 * new Frame.
 */
#include "platform/pc/frame.h"

#include <cstddef>

#include "platform/pc/display_memory.h"

namespace pc {

Frame::Frame()
{
    for (int index = 0; index < Dac::register_count; ++index)
        colours_[static_cast<std::size_t>(index)] = dac.colour8(static_cast<uint8_t>(index));
}

Rgb Frame::pixel(int x, int y) const
{
    return colours_[display_memory[static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)]];
}

void Frame::sample_row(int row, int rows, std::span<Rgb> line) const
{
    const auto columns = static_cast<int>(line.size());
    // For 100 rows over the 200 screen rows, row 0 takes (2 * 0 + 1) * 200 / 200 = 1.
    const int y = sample_at(row, rows, screen_height);
    for (int column = 0; column < columns; ++column)
        line[static_cast<std::size_t>(column)] = pixel(sample_at(column, columns, screen_width), y);
}

} // namespace pc
