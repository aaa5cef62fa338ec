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
// Blending weights in 256ths.
constexpr int weight_one = 256;

// What one display pixel along an axis shows, with its blend in 256ths.
struct Tap {
    int first;
    int second;
    int weight;
};

std::vector<Tap> taps(int source, int target)
{
    const SharpScale scale{source, target};
    std::vector<Tap> result(static_cast<std::size_t>(target));
    for (int pixel = 0; pixel < target; ++pixel) {
        const SharpScale::Sample sample = scale.sample(pixel);
        const auto weight = static_cast<int>(std::lround(sample.weight * weight_one));
        result[static_cast<std::size_t>(pixel)] = {sample.first, weight == 0 ? sample.first : sample.second,
                                                   weight};
    }
    return result;
}

uint8_t blend(uint8_t first, uint8_t second, int weight)
{
    return static_cast<uint8_t>((first * (weight_one - weight) + second * weight + weight_one / 2) /
                                weight_one);
}

Rgb blend(Rgb first, Rgb second, int weight)
{
    if (weight == 0)
        return first;
    return {blend(first.r, second.r, weight), blend(first.g, second.g, weight),
            blend(first.b, second.b, weight)};
}

uint32_t pack(Rgb colour)
{
    return opaque | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | uint32_t{colour.b};
}

// One screen row scaled across the area's width.
void scale_row(const Frame &frame, int row, const std::vector<Tap> &columns, std::vector<Rgb> &line)
{
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Tap &tap = columns[x];
        line[x] = blend(frame.pixel(tap.first, row), frame.pixel(tap.second, row), tap.weight);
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
    std::vector<Rgb> first(columns.size());
    std::vector<Rgb> second(columns.size());
    int first_row = -1;
    int second_row = -1;
    const auto row_of = [&](int row) -> const std::vector<Rgb> & {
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
            const std::vector<Rgb> &upper = row_of(tap.first);
            const std::vector<Rgb> &lower = row_of(tap.second);
            for (std::size_t x = 0; x < columns.size(); ++x)
                target[x] = pack(blend(upper[x], lower[x], tap.weight));
        }
        previous = target;
        previous_tap = &tap;
    }
}

} // namespace pc::wayland
