#include "platform/wayland/drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "platform/pc/display_memory.h"
#include "platform/screen_geometry.h"

namespace pc::wayland {

namespace {

constexpr uint32_t opaque = 0xFF000000;
constexpr uint32_t weight_bits = sharp_weight_bits;
constexpr uint32_t weight_one = sharp_weight_one;

// A colour blended across a row, not yet rounded: weight_one times the
// 0..255 of each component.
struct WideRgb {
    uint32_t r, g, b;
};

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

// A row of one screen row alone: blend_down with a weight of 0, without
// its multiplications.
uint32_t round_across(WideRgb colour)
{
    constexpr uint32_t half = 1U << (weight_bits - 1);
    return opaque | (((colour.r + half) >> weight_bits) << 16) | (((colour.g + half) >> weight_bits) << 8) |
           ((colour.b + half) >> weight_bits);
}

// One screen row scaled across the area's width: its pixels asked of the
// frame once each, not once for each display pixel that shows them.
void scale_row(const Frame &frame, int row, const std::vector<SharpTap> &columns, std::vector<WideRgb> &line)
{
    std::array<Rgb, screen_width> pixels{};
    for (int x = 0; x < screen_width; ++x)
        pixels[static_cast<std::size_t>(x)] = frame.pixel(x, row);
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const SharpTap &tap = columns[x];
        line[x] = blend_across(pixels[static_cast<std::size_t>(tap.first)],
                               pixels[static_cast<std::size_t>(tap.second)], tap.weight);
    }
}

// Black where the area does not reach: the rows above and below it, and
// the bands beside it.
void fill_around(std::span<uint32_t> pixels, int width, int height, const Area &area)
{
    const auto width_size = static_cast<std::size_t>(width);
    const auto row_at = [&](int y) { return pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width_size); };
    std::fill(row_at(0), row_at(area.y), opaque);
    std::fill(row_at(area.y + area.height), row_at(height), opaque);
    for (int y = area.y; y < area.y + area.height; ++y) {
        std::fill_n(row_at(y), area.x, opaque);
        std::fill(row_at(y) + area.x + area.width, row_at(y + 1), opaque);
    }
}

} // namespace

void draw_screen(const Frame &frame, std::span<uint32_t> pixels, int width, int height)
{
    const Area area = screen_area(width, height);
    if (area.width <= 0 || area.height <= 0) {
        std::fill(pixels.begin(), pixels.end(), opaque);
        return;
    }
    fill_around(pixels, width, height, area);

    const std::vector<SharpTap> columns = sharp_taps(screen_width, area.width);
    const std::vector<SharpTap> rows = sharp_taps(screen_height, area.height);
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
    const SharpTap *previous_tap = nullptr;
    for (int y = 0; y < area.height; ++y) {
        const SharpTap &tap = rows[static_cast<std::size_t>(y)];
        uint32_t *target = pixels.data() + static_cast<std::size_t>(area.y + y) * width_size + left;
        // A display row of one screen row, as the row above it was, is a
        // copy of it.
        if (previous != nullptr && tap.weight == 0 && previous_tap->weight == 0 &&
            previous_tap->first == tap.first) {
            std::copy_n(previous, area.width, target);
        } else {
            const std::vector<WideRgb> &upper = row_of(tap.first);
            if (tap.weight == 0) {
                std::transform(upper.begin(), upper.end(), target, round_across);
            } else {
                const std::vector<WideRgb> &lower = row_of(tap.second);
                for (std::size_t x = 0; x < columns.size(); ++x)
                    target[x] = blend_down(upper[x], lower[x], tap.weight);
            }
        }
        previous = target;
        previous_tap = &tap;
    }
}

} // namespace pc::wayland
