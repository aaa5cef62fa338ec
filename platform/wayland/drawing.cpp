/*
 * Draws a frame into a window's pixels, width by height, rows packed without padding. The part of
 * the window that the picture takes comes from pc::screen_area; what lies around it is blackened
 * first, then the frame is scaled into it.
 */
#include "platform/wayland/drawing.h"

#include <algorithm>
#include <cstddef>

#include "platform/pc/screen_geometry.h"
#include "platform/pc/sharp_blend.h"

namespace wayland {

namespace {

constexpr uint32_t black = 0xFF000000;

// Black where the area does not reach: the rows above and below it, and
// the bands beside it.
void fill_around(std::span<uint32_t> pixels, int width, int height, const pc::Area &area)
{
    const auto width_size = static_cast<std::size_t>(width);
    const auto row_at = [&](int y) {
        return pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width_size);
    };
    std::fill(row_at(0), row_at(area.y), black);
    std::fill(row_at(area.y + area.height), row_at(height), black);
    for (int y = area.y; y < area.y + area.height; ++y) {
        std::fill_n(row_at(y), area.x, black);
        // In a window 10 wide with an area at x 2 and 6 wide, columns 0 to 1 and 8 to 9 turn
        // black.
        std::fill(row_at(y) + area.x + area.width, row_at(y + 1), black);
    }
}

} // namespace

void draw_screen(const pc::Frame &frame, std::span<uint32_t> pixels, int width, int height)
{
    const pc::Area area = pc::screen_area(width, height);
    if (area.width <= 0 || area.height <= 0) {
        std::fill(pixels.begin(), pixels.end(), black);
        return;
    }
    fill_around(pixels, width, height, area);
    const auto width_size = static_cast<std::size_t>(width);
    const pc::SharpBlend blend(area.width, area.height);
    // The target starts at the area's first pixel, 12 for x 2, y 1 and width 10, and steps by the
    // window's width, not the area's.
    blend.draw_rows<pc::Xrgb8888>(frame, 0, area.height,
                                  pixels.data() + static_cast<std::size_t>(area.y) * width_size +
                                      static_cast<std::size_t>(area.x),
                                  width_size);
}

} // namespace wayland
