// The sharp-scaling blend that the Wayland window and the web page share,
// in both their pixel formats, against the sharp scaling worked out here in
// floating point: each display pixel the blend of the (up to) four screen
// pixels that the scaling's samples name, whatever rows are asked for and
// however far apart the rows lie; nothing written between or past them.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/pc/screen_geometry.h"
#include "platform/pc/sharp_blend.h"
#include "tests/screen_pattern.h"

namespace {

// A pixel as red, green, blue and whether it is marked opaque.
struct Stored {
    std::array<int, 3> rgb;
    bool opaque;
};

Stored stored(const pc::Xrgb8888::Unit *pixel)
{
    const uint32_t value = *pixel;
    return {{static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
             static_cast<int>(value & 0xFF)},
            (value >> 24) == 0xFF};
}

Stored stored(const pc::Rgba8888::Unit *pixel) { return {{pixel[0], pixel[1], pixel[2]}, pixel[3] == 0xFF}; }

// What a display pixel should be, in 0..255 per channel.
double expected(const pc::Frame &frame, const pc::SharpScale::Sample &column, const pc::SharpScale::Sample &row,
                int channel)
{
    const auto at = [&](int x, int y) {
        const pc::Rgb colour = frame.pixel(x, y);
        return static_cast<double>(channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b);
    };
    const double top =
        at(column.first, row.first) * (1 - column.weight) + at(column.second, row.first) * column.weight;
    const double bottom =
        at(column.first, row.second) * (1 - column.weight) + at(column.second, row.second) * column.weight;
    return top * (1 - row.weight) + bottom * row.weight;
}

struct Case {
    int width, height;
    // The rows asked for, and the units between one row's end and the
    // next row's start.
    int first, count;
    std::size_t gap;
};

template <class Format>
void check(const Case &c)
{
    SCOPED_TRACE(std::string(sizeof(typename Format::Unit) == 1 ? "RGBA" : "XRGB"));
    const pc::Frame frame;
    const pc::SharpBlend blend(c.width, c.height);
    const std::size_t stride = static_cast<std::size_t>(c.width) * Format::units + c.gap;
    constexpr typename Format::Unit untouched = 0x55;
    std::vector<typename Format::Unit> pixels(stride * static_cast<std::size_t>(c.count), untouched);
    blend.draw_rows<Format>(frame, c.first, c.count, pixels.data(), stride);

    const pc::SharpScale columns{pc::screen_width, c.width};
    const pc::SharpScale rows{pc::screen_height, c.height};
    int wrong = 0;
    for (int line = 0; line < c.count; ++line) {
        const int y = c.first + line;
        const typename Format::Unit *row = pixels.data() + static_cast<std::size_t>(line) * stride;
        for (std::size_t unit = 0; unit < stride; ++unit) {
            const bool in_picture = y < c.height && unit < static_cast<std::size_t>(c.width) * Format::units;
            if (in_picture && unit % Format::units == 0) {
                const auto x = static_cast<int>(unit / Format::units);
                const Stored got = stored(row + unit);
                bool right = got.opaque;
                for (int channel = 0; channel < 3; ++channel)
                    right = right && std::abs(got.rgb[static_cast<std::size_t>(channel)] -
                                              expected(frame, columns.sample(x), rows.sample(y), channel)) <= 1.0;
                if (!right && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << got.rgb[0] << "," << got.rgb[1]
                                  << "," << got.rgb[2] << (got.opaque ? "" : " and not opaque");
            } else if (!in_picture && row[unit] != untouched && wrong++ < 3) {
                ADD_FAILURE() << "unit " << unit << " of row " << y << " written, outside the picture";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(SharpBlend, SharpScaledInEitherFormatWhereverTheRowsGo)
{
    fill_screen();
    for (const Case c : {
             Case{1440, 1080, 0, 1080, 0}, // full HD's area: 4.5 across, 5.4 down
             Case{2880, 2160, 0, 2160, 0}, // 4K's
             Case{1280, 960, 0, 960, 0},   // whole scales: nearest-neighbour
             Case{320, 200, 0, 200, 0},    // the screen's own size
             Case{601, 451, 0, 451, 13},   // rows apart, as in a wider window
             Case{1440, 1080, 540, 45, 0}, // a band from the middle
             Case{400, 250, 1, 1, 0},      // a band of one row
             Case{333, 250, 240, 64, 3},   // a band past the last row
             Case{500, 130, 0, 130, 0},    // narrowed down
             Case{7, 5, 0, 5, 2},          // tiny
             Case{1, 1, 0, 1, 0},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", rows " +
                     std::to_string(c.first) + " on, " + std::to_string(c.count) + " of them, " +
                     std::to_string(c.gap) + " apart");
        check<pc::Xrgb8888>(c);
        check<pc::Rgba8888>(c);
    }
}

} // namespace
