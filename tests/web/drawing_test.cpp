// The page's drawing in bands of rows: whatever their height, the bands
// make up the screen as the shared blend draws it in one go, and the rows
// of a band past the last display row are left alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/pc/frame.h"
#include "platform/pc/sharp_blend.h"
#include "platform/web/drawing.h"
#include "tests/screen_pattern.h"

namespace {

TEST(WebDrawing, BandsOfAnyHeightMakeUpTheScreen)
{
    fill_screen();
    const pc::Frame frame;
    struct Case {
        int width, height, band;
    };
    // The heights cover a band that does not divide the screen, one as tall as the screen and one
    // of a single row. For 960 rows in bands of 51, 18 bands cover 918 rows and the last has 42;
    // for 5 rows in bands of 2, the last has 1.
    for (const Case c : {Case{1280, 960, 51}, Case{1440, 1080, 1080}, Case{2560, 1920, 7}, Case{400, 250, 1},
                         Case{333, 250, 64}, Case{7, 5, 2}, Case{1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in bands of " +
                     std::to_string(c.band));
        web::Drawing drawing(frame, c.width, c.height);
        const std::size_t row_bytes = static_cast<std::size_t>(c.width) * 4;
        std::vector<uint8_t> pixels(row_bytes * static_cast<std::size_t>(c.height));
        std::vector<uint8_t> band(row_bytes * static_cast<std::size_t>(c.band), 0x55);
        for (int y = 0; y < c.height; y += c.band) {
            drawing.draw_rows(y, band);
            // The last band may reach below the screen. Copying its full height would write past
            // the end of pixels, so the copy stops at the rows that remain.
            const std::size_t rows = static_cast<std::size_t>(std::min(c.band, c.height - y));
            std::copy_n(band.begin(), rows * row_bytes,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
        }

        std::vector<uint8_t> whole(pixels.size());
        pc::SharpBlend(c.width, c.height).draw_rows<pc::Rgba8888>(frame, 0, c.height, whole.data(), row_bytes);
        // Finds the first differing byte, so a failure names one place and does not print millions
        // of bytes.
        const auto differ = std::mismatch(pixels.begin(), pixels.end(), whole.begin());
        EXPECT_TRUE(differ.first == pixels.end()) << "byte " << (differ.first - pixels.begin()) << " of row "
                                                  << (differ.first - pixels.begin()) / row_bytes;
    }
}

TEST(WebDrawing, RowsPastTheLastAreLeftAlone)
{
    fill_screen();
    const pc::Frame frame;
    // Five rows, and a band of three starting at row 4: the band's first row is the screen's last,
    // and its other two lie past the end.
    web::Drawing drawing(frame, 8, 5);
    std::vector<uint8_t> band(8 * 4 * 3, 0x55);
    drawing.draw_rows(4, band);
    // Byte 31 is the alpha of the row's eighth pixel. It no longer holds the filler 0x55, so the
    // row was really drawn; bytes 32 to 95 must still hold it.
    EXPECT_EQ(band[8 * 4 - 1], 0xFF);
    for (std::size_t i = 8 * 4; i < band.size(); ++i)
        ASSERT_EQ(band[i], 0x55) << i;
}

} // namespace
