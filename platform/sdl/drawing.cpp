#include "platform/sdl/drawing.h"

#include <cstring>
#include <vector>

#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/screen_geometry.h"

namespace pc::sdl {

namespace {

Uint32 pack(const SDL_PixelFormat *format, Rgb colour)
{
    return (Uint32{colour.r} << format->Rshift) | (Uint32{colour.g} << format->Gshift) |
           (Uint32{colour.b} << format->Bshift) | format->Amask;
}

// Each window row shows one screen row, each window column one screen
// column, so every screen pixel becomes a uniform block. Window rows that
// show the same screen row are copies of the first one.
void draw_pixels(uint8_t *pixels, int pitch, int width, int height, const SDL_PixelFormat *format)
{
    const Frame frame;
    std::vector<Rgb> line(static_cast<std::size_t>(width));
    int previous_row = -1;
    for (int y = 0; y < height; ++y) {
        auto *target = reinterpret_cast<Uint32 *>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        const int row = sample_at(y, height, screen_height);
        if (row == previous_row) {
            std::memcpy(target, pixels + static_cast<std::ptrdiff_t>(y - 1) * pitch,
                        static_cast<std::size_t>(width) * sizeof(Uint32));
            continue;
        }
        frame.sample_row(y, height, line);
        for (int x = 0; x < width; ++x)
            target[x] = pack(format, line[static_cast<std::size_t>(x)]);
        previous_row = row;
    }
}

} // namespace

void draw_screen(SDL_Surface *surface)
{
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const Area area = screen_area(surface->w, surface->h);
    if (area.width <= 0 || area.height <= 0)
        return;

    if (surface->format->BytesPerPixel == 4) {
        SDL_LockSurface(surface);
        auto *pixels = static_cast<uint8_t *>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch + area.x * 4;
        draw_pixels(pixels, surface->pitch, area.width, area.height, surface->format);
        SDL_UnlockSurface(surface);
        return;
    }

    // Other depths: draw in 32 bits, and let SDL convert.
    SDL_Surface *picture =
        SDL_CreateRGBSurfaceWithFormat(0, area.width, area.height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (picture == nullptr)
        return;
    draw_pixels(static_cast<uint8_t *>(picture->pixels), picture->pitch, area.width, area.height,
                picture->format);
    SDL_Rect where{area.x, area.y, area.width, area.height};
    SDL_BlitSurface(picture, nullptr, surface, &where);
    SDL_FreeSurface(picture);
}

} // namespace pc::sdl
