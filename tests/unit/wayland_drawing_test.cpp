// The Wayland window's drawing: the screen sharp-scaled by the shared blend
// into the largest centred 4:3 area of the window's pixels, black around
// it, at full-screen, window, tall, tiny and degenerate sizes.
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/pc/frame.h"
#include "platform/pc/screen_geometry.h"
#include "platform/pc/sharp_blend.h"
#include "platform/wayland/drawing.h"
#include "tests/screen_pattern.h"

namespace {

// Draws the screen into a plain pixel buffer at nine window sizes and compares the result pixel by
// pixel. The expected picture is made by running the shared blend on the centred area alone, so
// what is checked is where draw_screen puts the picture and what it leaves around it, not the
// blend itself. The screen pattern is filled in before the frame is made.
constexpr uint32_t black = 0xFF000000;

TEST(WaylandDrawing, SharpScaledInTheAreaBlackAround)
{
    fill_screen();
    const pc::Frame frame;
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1920, 1080}, Size{3840, 2160}, Size{1280, 960}, Size{636, 451}, Size{500, 700},
                            Size{333, 100}, Size{7, 5}, Size{1, 1}, Size{2, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // Starts with a value other than black, so a border pixel that draw_screen never wrote
        // shows up as wrong.
        std::vector<uint32_t> pixels(static_cast<std::size_t>(size.width * size.height), 0x12345678);
        wayland::draw_screen(frame, pixels, size.width, size.height);

        const pc::Area area = pc::screen_area(size.width, size.height);
        const pc::SharpBlend blend(area.width, area.height);
        std::vector<uint32_t> picture(static_cast<std::size_t>(blend.width() * blend.height()));
        blend.draw_rows<pc::Xrgb8888>(frame, 0, blend.height(), picture.data(),
                                      static_cast<std::size_t>(blend.width()));
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const uint32_t got = pixels[static_cast<std::size_t>(y * size.width + x)];
                const bool inside =
                    x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                // Window coordinates become picture coordinates by taking off the area's corner.
                // With a 1440 by 1080 area at x 240, pixel (250, 2) is entry 2 * 1440 + 10 = 2890.
                const uint32_t want =
                    inside ? picture[static_cast<std::size_t>((y - area.y) * area.width + x - area.x)] : black;
                // The count goes up only on a mismatch, and the first three are printed.
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << got << ", not " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
