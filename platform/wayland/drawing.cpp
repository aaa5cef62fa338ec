#include "platform/wayland/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/pc/display_memory.h"
#include "platform/screen_geometry.h"

namespace pc::wayland {

namespace {

constexpr uint32_t opaque = 0xFF000000;
// Blending weights in 1024ths: fine enough that a pixel blended across and
// down, and rounded once at the end, comes within one step of the exact
// blend.
constexpr uint32_t weight_bits = 10;
constexpr uint32_t weight_one = 1U << weight_bits;

// What one display pixel along an axis shows, with its blend in 1024ths
// (weight_one).
struct Tap {
    int first;
    int second;
    uint32_t weight;
};

// A colour blended across a row, not yet rounded: weight_one times the
// 0..255 of each component.
struct WideRgb {
    uint32_t r, g, b;
};

std::vector<Tap> taps(int source, int target)
{
    const SharpScale scale{source, target};
    std::vector<Tap> result(static_cast<std::size_t>(target));
    for (int pixel = 0; pixel < target; ++pixel) {
        const SharpScale::Sample sample = scale.sample(pixel);
        const auto weight = static_cast<uint32_t>(std::lround(sample.weight * weight_one));
        result[static_cast<std::size_t>(pixel)] = {sample.first, weight == 0 ? sample.first : sample.second,
                                                   weight};
    }
    return result;
}

WideRgb blend_across(Rgb first, Rgb second, uint32_t weight)
{
    const uint32_t keep = weight_one - weight;
    return {first.r * keep + second.r * weight, first.g * keep + second.g * weight,
            first.b * keep + second.b * weight};
}

// Down, then rounded to 8 bits and packed.
uint32_t blend_down(WideRgb upper, WideRgb lower, uint32_t weight)
{
    constexpr uint32_t shift = 2 * weight_bits;
    constexpr uint32_t half = 1U << (shift - 1);
    const uint32_t keep = weight_one - weight;
    const uint32_t r = (upper.r * keep + lower.r * weight + half) >> shift;
    const uint32_t g = (upper.g * keep + lower.g * weight + half) >> shift;
    const uint32_t b = (upper.b * keep + lower.b * weight + half) >> shift;
    return opaque | (r << 16) | (g << 8) | b;
}

// One screen row scaled across the area's width.
void scale_row(const Frame &frame, int row, const std::vector<Tap> &columns, std::vector<WideRgb> &line)
{
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Tap &tap = columns[x];
        line[x] = blend_across(frame.pixel(tap.first, row), frame.pixel(tap.second, row), tap.weight);
    }
}

} // namespace

void draw_screen(const Frame &frame, std::span<uint32_t> pixels, int width, int height)
{
    std::fill(pixels.begin(), pixels.end(), opaque);
    const Area area = screen_area(width, height);
    if (area.width <= 0 || area.height <= 0)
        return;

    const std::vector<Tap> columns = taps(screen_width, area.width);
    const std::vector<Tap> rows = taps(screen_height, area.height);
    // The two screen rows that the display row blends, scaled across: rows
    // go down the screen, so each is scaled once.
    std::vector<WideRgb> first(columns.size());
    std::vector<WideRgb> second(columns.size());
    int first_row = -1;
    int second_row = -1;
    const auto row_of = [&](int row) -> const std::vector<WideRgb> & {
        if (row == first_row)
            return first;
        if (row == second_row)
            return second;
        // The older of the two makes way.
        if (first_row < second_row) {
            scale_row(frame, row, columns, first);
            first_row = row;
            return first;
        }
        scale_row(frame, row, columns, second);
        second_row = row;
        return second;
    };

    const auto width_size = static_cast<std::size_t>(width);
    const std::size_t left = static_cast<std::size_t>(area.x);
    const uint32_t *previous = nullptr;
    const Tap *previous_tap = nullptr;
    for (int y = 0; y < area.height; ++y) {
        const Tap &tap = rows[static_cast<std::size_t>(y)];
        uint32_t *target = pixels.data() + static_cast<std::size_t>(area.y + y) * width_size + left;
        // A display row of one screen row, as the row above it was, is a
        // copy of it.
        if (previous != nullptr && tap.weight == 0 && previous_tap->weight == 0 &&
            previous_tap->first == tap.first) {
            std::copy_n(previous, area.width, target);
        } else {
            const std::vector<WideRgb> &upper = row_of(tap.first);
            const std::vector<WideRgb> &lower = row_of(tap.second);
            for (std::size_t x = 0; x < columns.size(); ++x)
                target[x] = blend_down(upper[x], lower[x], tap.weight);
        }
        previous = target;
        previous_tap = &tap;
    }
}

} // namespace pc::wayland
