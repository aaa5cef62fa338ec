// The page's drawing, against the sharp scaling worked out here in floating
// point: each display pixel the blend of the (up to) four screen pixels
// that the scaling's samples name, whatever the bands the rows are drawn in.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/screen_geometry.h"
#include "platform/web/drawing.h"
#include "tests/screen_pattern.h"

namespace {

double expected(const pc::Frame &frame, const pc::SharpScale::Sample &column, const pc::SharpScale::Sample &row,
                uint8_t pc::Rgb::*channel)
{
    const auto at = [&](int x, int y) { return static_cast<double>(frame.pixel(x, y).*channel); };
    const double top = at(column.first, row.first) * (1 - column.weight) + at(column.second, row.first) * column.weight;
    const double bottom =
        at(column.first, row.second) * (1 - column.weight) + at(column.second, row.second) * column.weight;
    return top * (1 - row.weight) + bottom * row.weight;
}

TEST(WebDrawing, SharpScaledInBandsOfAnyHeight)
{
    fill_screen();
    const pc::Frame frame;
    struct Case {
        int width, height, band;
    };
    for (const Case c : {Case{1280, 960, 51}, Case{1440, 1080, 1080}, Case{2560, 1920, 7}, Case{400, 250, 1},
                         Case{333, 250, 64}, Case{7, 5, 2}, Case{1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in bands of " +
                     std::to_string(c.band));
        const pc::web::Drawing drawing(c.width, c.height);
        const std::size_t row_bytes = static_cast<std::size_t>(c.width) * 4;
        std::vector<uint8_t> pixels(row_bytes * static_cast<std::size_t>(c.height));
        std::vector<uint8_t> band(row_bytes * static_cast<std::size_t>(c.band), 0x55);
        for (int y = 0; y < c.height; y += c.band) {
            drawing.draw_rows(frame, y, band);
            const std::size_t rows = static_cast<std::size_t>(std::min(c.band, c.height - y));
            std::copy_n(band.begin(), rows * row_bytes, pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
        }

        const pc::SharpScale columns{pc::screen_width, c.width};
        const pc::SharpScale rows{pc::screen_height, c.height};
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t *got = &pixels[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) * 4];
                const pc::SharpScale::Sample column = columns.sample(x);
                const pc::SharpScale::Sample row = rows.sample(y);
                bool right = got[3] == 0xFF;
                int channel = 0;
                for (uint8_t pc::Rgb::*component : {&pc::Rgb::r, &pc::Rgb::g, &pc::Rgb::b})
                    right = right && std::abs(got[channel++] - expected(frame, column, row, component)) <= 1.0;
                if (!right && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << int{got[0]} << "," << int{got[1]}
                                  << "," << int{got[2]} << "," << int{got[3]};
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(WebDrawing, RowsPastTheLastAreLeftAlone)
{
    fill_screen();
    const pc::web::Drawing drawing(8, 5);
    std::vector<uint8_t> band(8 * 4 * 3, 0x55);
    drawing.draw_rows(pc::Frame(), 4, band);
    EXPECT_EQ(band[8 * 4 - 1], 0xFF);
    for (std::size_t i = 8 * 4; i < band.size(); ++i)
        ASSERT_EQ(band[i], 0x55) << i;
}

} // namespace
