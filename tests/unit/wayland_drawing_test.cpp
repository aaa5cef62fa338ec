// The Wayland window's drawing, against the sharp scaling worked out here
// in floating point: each display pixel the blend of the (up to) four
// screen pixels that the scaling's samples name, black outside the 4:3
// area, at full-screen, window, tall, tiny and degenerate sizes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/screen_geometry.h"
#include "platform/wayland/drawing.h"
#include "tests/screen_pattern.h"

namespace {

constexpr uint32_t black = 0xFF000000;

double component(pc::Rgb colour, int channel)
{
    return channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b;
}

// What display pixel (x, y) of the area should be, in 0..255 per channel.
double expected(const pc::Frame &frame, const pc::SharpScale::Sample &column,
                const pc::SharpScale::Sample &row, int channel)
{
    const auto at = [&](int sx, int sy) { return component(frame.pixel(sx, sy), channel); };
    const double top = at(column.first, row.first) * (1 - column.weight) + at(column.second, row.first) * column.weight;
    const double bottom =
        at(column.first, row.second) * (1 - column.weight) + at(column.second, row.second) * column.weight;
    return top * (1 - row.weight) + bottom * row.weight;
}

int channel_of(uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xFF); }

TEST(WaylandDrawing, SharpScaledInTheAreaBlackAround)
{
    fill_screen();
    const pc::Frame frame;
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1920, 1080}, Size{3840, 2160}, Size{1280, 960}, Size{636, 451},
                            Size{500, 700}, Size{333, 100}, Size{7, 5}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<uint32_t> pixels(static_cast<std::size_t>(size.width * size.height), 0x12345678);
        pc::wayland::draw_screen(frame, pixels, size.width, size.height);

        const pc::Area area = pc::screen_area(size.width, size.height);
        const pc::SharpScale columns{pc::screen_width, area.width};
        const pc::SharpScale rows{pc::screen_height, area.height};
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const uint32_t got = pixels[static_cast<std::size_t>(y * size.width + x)];
                const bool inside = x >= area.x && x < area.x + area.width && y >= area.y &&
                                    y < area.y + area.height && area.width > 0 && area.height > 0;
                if (!inside) {
                    wrong += got != black;
                    continue;
                }
                const pc::SharpScale::Sample column = columns.sample(x - area.x);
                const pc::SharpScale::Sample row = rows.sample(y - area.y);
                bool right = (got & 0xFF000000) == black;
                for (int channel = 0; channel < 3; ++channel)
                    right = right && std::abs(channel_of(got, channel) - expected(frame, column, row, channel)) <= 1.0;
                if (!right && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << got;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
