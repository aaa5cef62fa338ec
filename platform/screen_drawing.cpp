/*
 * Paints the display memory into an SDL surface, black wherever the picture does not reach.
 * draw_screen chooses between two paths: a surface of 4 bytes per pixel is written in place, and
 * other depths go through a temporary 32-bit picture. Both paths first turn the DAC into a table
 * of ready pixel values, so draw_pixels only has to look colours up.
 */
#include "platform/screen_drawing.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/dac.h"
#include "platform/picture_area.h"
#include "platform/video_memory.h"

namespace pc {

namespace {

// Each window row shows one screen row, each window column one screen
// column, so every screen pixel becomes a uniform block. Window rows that
// show the same screen row are copies of the first one.
void draw_pixels(uint8_t *pixels, int pitch, int width, int height,
                 const std::array<Uint32, Dac::register_count> &colours)
{
    // Worked out once for all rows, so the pixel loop needs no division. With a width of 640, x =
    // 0 and x = 1 both give column 0, and x = 639 gives 319.
    std::vector<int> column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        column[static_cast<std::size_t>(x)] = x * screen_width / width;

    // No row is -1, so y = 0 is always drawn in full and the copy below never reads above the
    // picture.
    int previous_row = -1;
    for (int y = 0; y < height; ++y) {
        auto *target = reinterpret_cast<Uint32 *>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        const int row = y * screen_height / height;
        if (row == previous_row) {
            // Copies the picture's width, not the pitch, which may also span the margins.
            std::memcpy(target, pixels + static_cast<std::ptrdiff_t>(y - 1) * pitch,
                        static_cast<std::size_t>(width) * sizeof(Uint32));
            continue;
        }
        const uint8_t *source = &video_memory[static_cast<std::size_t>(row) * screen_width];
        for (int x = 0; x < width; ++x)
            target[x] = colours[source[column[static_cast<std::size_t>(x)]]];
        previous_row = row;
    }
}

std::array<Uint32, Dac::register_count> surface_colours(const SDL_PixelFormat *format)
{
    std::array<Uint32, Dac::register_count> colours{};
    for (int index = 0; index < Dac::register_count; ++index) {
        const Rgb c = dac.colour8(static_cast<uint8_t>(index));
        colours[static_cast<std::size_t>(index)] = SDL_MapRGB(format, c.r, c.g, c.b);
    }
    return colours;
}

} // namespace

void draw_screen(SDL_Surface *surface)
{
    // Also leaves a black surface when one of the returns below is taken.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const Area area = picture_area(surface->w, surface->h);
    if (area.width <= 0 || area.height <= 0)
        return;

    if (surface->format->BytesPerPixel == 4) {
        const auto colours = surface_colours(surface->format);
        SDL_LockSurface(surface);
        auto *pixels = static_cast<uint8_t *>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch + area.x * 4;
        draw_pixels(pixels, surface->pitch, area.width, area.height, colours);
        SDL_UnlockSurface(surface);
        return;
    }

    // Other depths: draw in 32 bits, and let SDL convert.
    SDL_Surface *picture =
        SDL_CreateRGBSurfaceWithFormat(0, area.width, area.height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (picture == nullptr)
        return;
    // The colours must be packed for the temporary picture's format, not the surface's.
    draw_pixels(static_cast<uint8_t *>(picture->pixels), picture->pitch, area.width, area.height,
                surface_colours(picture->format));
    SDL_Rect where{area.x, area.y, area.width, area.height};
    SDL_BlitSurface(picture, nullptr, surface, &where);
    SDL_FreeSurface(picture);
}

} // namespace pc
