/*
 * Blackens the whole picture, then has SharpBlend draw the frame into the area that screen_area()
 * gives, straight into the caller's pixels.
 */
#include "platform/drm/drawing.h"

#include <algorithm>
#include <cstddef>

#include "platform/pc/screen_geometry.h"
#include "platform/pc/sharp_blend.h"

namespace drm {

namespace {

constexpr uint32_t black = 0xFF000000;

} // namespace

void draw_screen(const pc::Frame &frame, std::span<uint32_t> pixels, int width, int height)
{
    std::fill(pixels.begin(), pixels.end(), black);
    const pc::Area area = pc::screen_area(width, height);
    if (area.width <= 0 || area.height <= 0)
        return;
    // Rows lie a full screen width apart, even where the area is narrower: at 1920 by 1080, a
    // 1440-wide centred area starts at pixel 240.
    const auto stride = static_cast<std::size_t>(width);
    const pc::SharpBlend blend(area.width, area.height);
    blend.draw_rows<pc::Xrgb8888>(
        frame, 0, area.height,
        pixels.data() + static_cast<std::size_t>(area.y) * stride + static_cast<std::size_t>(area.x), stride);
}

} // namespace drm
