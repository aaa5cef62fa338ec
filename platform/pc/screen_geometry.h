// Where the 320 × 200 screen goes in a window: the largest 4:3 rectangle
// that fits, centred, as a PC monitor shows mode 13h with its tall pixels;
// and how its pixels are scaled into that rectangle so that all of them
// come out the same size ("sharp" scaling).
#ifndef PLATFORM_PC_SCREEN_GEOMETRY_H
#define PLATFORM_PC_SCREEN_GEOMETRY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// Sharp scaling, along one axis: `source` screen pixels onto `target`
// display pixels. Nearest-neighbour alone makes some screen pixels a
// display line wider than others at every scale that is not whole (4.5 on
// 1440 columns, 5.4 on 1080 rows), which shows as uneven stripes. Instead
// the screen is first scaled by a whole factor with nearest-neighbour, then
// by the remaining fraction with bilinear filtering: every screen pixel
// covers the same span and only the display line where two of them meet is
// a blend of both. The whole factor is the smallest that reaches the
// target, so that the bilinear step narrows: each meeting then falls
// within one display line, where a widening step would smear some of them
// over two. Where the scale is whole, this is exactly nearest-neighbour.
struct SharpScale {
    int source;
    int target;

    // The nearest-neighbour step's factor: the intermediate picture is
    // `source * whole_factor()` wide.
    [[nodiscard]] constexpr int whole_factor() const { return std::max(1, (target + source - 1) / source); }
    [[nodiscard]] constexpr int intermediate() const { return source * whole_factor(); }

    // What display pixel `pixel` (0 to target - 1) shows: a blend of screen
    // pixels `first` and `second` (the same one, or the next), `second`
    // weighing `weight` (0 to 1; 0 for a pixel that is one screen pixel).
    struct Sample {
        int first;
        int second;
        double weight;

        bool operator==(const Sample &) const = default;
    };

    // As the bilinear filters of X's RENDER (pixman) and of graphics cards
    // sample: display pixel centres mapped into the intermediate picture,
    // between the centres of two of its pixels; beyond its edges, the edge.
    [[nodiscard]] constexpr Sample sample(int pixel) const
    {
        const int factor = whole_factor();
        const int width = intermediate();
        // Position in the intermediate picture, in units of 1 / (2 target).
        const long long position = (2LL * pixel + 1) * width - target;
        const long long scale = 2LL * target;
        const long long left = position >= 0 ? position / scale : -1;
        const double fraction = static_cast<double>(position - left * scale) / static_cast<double>(scale);
        const int first = static_cast<int>(std::clamp<long long>(left, 0, width - 1)) / factor;
        const int second = static_cast<int>(std::clamp<long long>(left + 1, 0, width - 1)) / factor;
        if (first == second || fraction == 0.0)
            return {first, first, 0.0};
        return {first, second, fraction};
    }
};

// The sharp scale along one axis in whole numbers, for the rooms that blend
// the pixels themselves (the Wayland window, the web page): what each
// display pixel shows, screen pixels `first` and `second`, the second
// weighing `weight` in 1024ths (sharp_weight_one), fine enough that a pixel
// blended across and down, and rounded once at the end, comes within one
// step of the exact blend. Rounded without libm, which the Wayland room
// would otherwise map for that alone.
inline constexpr uint32_t sharp_weight_bits = 10;
inline constexpr uint32_t sharp_weight_one = 1U << sharp_weight_bits;

struct SharpTap {
    int first;
    int second;
    uint32_t weight;
};

inline std::vector<SharpTap> sharp_taps(int source, int target)
{
    const SharpScale scale{source, target};
    std::vector<SharpTap> taps(static_cast<std::size_t>(std::max(target, 0)));
    for (int pixel = 0; pixel < target; ++pixel) {
        const SharpScale::Sample sample = scale.sample(pixel);
        // The weight is not negative: adding a half rounds it to nearest.
        const auto weight =
            static_cast<uint32_t>(sample.weight * sharp_weight_one + 0.5); // NOLINT(bugprone-incorrect-roundings)
        taps[static_cast<std::size_t>(pixel)] = {sample.first, weight == 0 ? sample.first : sample.second, weight};
    }
    return taps;
}

} // namespace pc

#endif
