// Where the 320 × 200 screen goes in a window: the largest 4:3 rectangle
// that fits, centred, as a PC monitor shows mode 13h with its tall pixels.
#ifndef PLATFORM_SCREEN_GEOMETRY_H
#define PLATFORM_SCREEN_GEOMETRY_H

namespace pc {

struct Area {
    int x, y, width, height;

    bool operator==(const Area &) const = default;
};

constexpr Area screen_area(int window_width, int window_height)
{
    if (window_width * 3 >= window_height * 4) {
        const int width = window_height * 4 / 3;
        return {(window_width - width) / 2, 0, width, window_height};
    }
    const int height = window_width * 3 / 4;
    return {0, (window_height - height) / 2, window_width, height};
}

} // namespace pc

#endif
