// The graphics screen drawn into window surfaces of several sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc/dac.h"
#include "platform/screen_geometry.h"
#include "platform/sdl/drawing.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "vga/vga.h"

namespace {

// A full-height picture is four thirds of the height wide, rounded down, and a full-width one
// three quarters of the width high. What is left over is halved for the offset.
TEST(PictureArea, LargestCentred4By3Rectangle)
{
    EXPECT_EQ(pc::screen_area(1280, 960), (pc::Area{0, 0, 1280, 960}));
    EXPECT_EQ(pc::screen_area(1920, 1080), (pc::Area{240, 0, 1440, 1080}));
    EXPECT_EQ(pc::screen_area(1000, 1000), (pc::Area{0, 125, 1000, 750}));
    // 200 rows allow 266 columns (266.67 cut down), and the 54 left over put 27 before the
    // picture.
    EXPECT_EQ(pc::screen_area(320, 200), (pc::Area{27, 0, 266, 200}));
}

// Every screen pixel gets its own colour, so that any misplaced block shows.
void fill_screen_and_dac()
{
    // Only four numbers share each value of coul / 4, and coul % 64 tells those four apart, so all
    // 256 entries differ while each component stays within 0..63. Number 69 gives 5, 17, 58.
    for (int coul = 0; coul < 256; ++coul)
        setpal(static_cast<uint8_t>(coul), static_cast<uint8_t>(coul % 64), static_cast<uint8_t>(coul / 4),
               static_cast<uint8_t>(63 - coul % 64));
    // Neighbours differ by 3 across and 7 down, so a block one pixel off shows another DAC entry.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pc::display_memory[static_cast<std::size_t>(y * 320 + x)] = static_cast<uint8_t>((x * 3 + y * 7) % 256);
}

struct SurfaceCase {
    int width, height;
    Uint32 format;
};

void PrintTo(const SurfaceCase &c, std::ostream *out)
{
    *out << c.width << " × " << c.height << " " << SDL_GetPixelFormatName(c.format);
}

class DrawScreen : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(DrawScreen, EachPixelIsAUniformBlockInItsDacColour)
{
    const SurfaceCase c = GetParam();
    // draw_screen is handed nothing but the surface, so the picture and the palette must already
    // be in place.
    fill_screen_and_dac();
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 0, c.format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // A colour other than black, so that borders which draw_screen leaves unpainted fail the
    // comparison.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));

    pc::sdl::draw_screen(surface);

    const pc::Area area = pc::screen_area(c.width, c.height);
    const int bytes_per_pixel = surface->format->BytesPerPixel;
    for (int wy = 0; wy < c.height; ++wy) {
        for (int wx = 0; wx < c.width; ++wx) {
            // Rows lie pitch bytes apart, which may be more than the width times the pixel size.
            const auto *p = static_cast<const uint8_t *>(surface->pixels) + wy * surface->pitch + wx * bytes_per_pixel;
            Uint32 value = 0;
            // Pixels here take 2, 3 or 4 bytes. The rest of value stays zero, and on a
            // little-endian machine the bytes land where SDL_MapRGB has them.
            std::memcpy(&value, p, static_cast<std::size_t>(bytes_per_pixel));
            pc::Rgb expected{0, 0, 0};
            const int ax = wx - area.x;
            const int ay = wy - area.y;
            if (ax >= 0 && ax < area.width && ay >= 0 && ay < area.height) {
                const int x = pc::sample_at(ax, area.width, 320);
                const int y = pc::sample_at(ay, area.height, 200);
                expected = pc::dac.colour8(pc::display_memory[static_cast<std::size_t>(y * 320 + x)]);
            }
            // The expected colour goes through the surface's own format, so the bits that RGB565
            // drops are dropped on both sides.
            ASSERT_EQ(value, SDL_MapRGB(surface->format, expected.r, expected.g, expected.b))
                << "window pixel " << wx << ", " << wy;
        }
    }
    SDL_FreeSurface(surface);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, DrawScreen,
                         ::testing::Values(SurfaceCase{1280, 960, SDL_PIXELFORMAT_XRGB8888},
                                           SurfaceCase{1920, 1080, SDL_PIXELFORMAT_ARGB8888},
                                           SurfaceCase{700, 900, SDL_PIXELFORMAT_XBGR8888},
                                           SurfaceCase{800, 600, SDL_PIXELFORMAT_RGB24},
                                           SurfaceCase{640, 480, SDL_PIXELFORMAT_RGB565}));

} // namespace
