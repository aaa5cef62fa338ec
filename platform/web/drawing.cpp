#include "platform/web/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/pc/display_memory.h"
#include "platform/screen_geometry.h"

namespace pc::web {

namespace {

// Blending weights in 1024ths: a pixel blended across and down, and
// rounded once at the end, comes within one step of the exact blend.
constexpr uint32_t weight_bits = 10;
constexpr uint32_t weight_one = 1U << weight_bits;
constexpr std::size_t bytes_per_pixel = 4;

} // namespace

std::vector<Drawing::Tap> Drawing::taps(int source, int target)
{
    const SharpScale scale{source, target};
    std::vector<Tap> result(static_cast<std::size_t>(std::max(target, 0)));
    for (int pixel = 0; pixel < target; ++pixel) {
        const SharpScale::Sample sample = scale.sample(pixel);
        const auto weight = static_cast<uint32_t>(std::lround(sample.weight * weight_one));
        result[static_cast<std::size_t>(pixel)] = {sample.first, weight == 0 ? sample.first : sample.second,
                                                   weight};
    }
    return result;
}

Drawing::Drawing(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), columns_(taps(screen_width, width_)),
      rows_(taps(screen_height, height_))
{
}

void Drawing::draw_rows(const Frame &frame, int first, std::span<uint8_t> rgba) const
{
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * bytes_per_pixel;
    if (row_bytes == 0)
        return;
    const int count = std::min(static_cast<int>(rgba.size() / row_bytes), height_ - first);
    for (int line = 0; line < count; ++line) {
        const Tap &row = rows_[static_cast<std::size_t>(first + line)];
        uint8_t *target = rgba.data() + static_cast<std::size_t>(line) * row_bytes;
        // A display row of one screen row, as the row above it was, is a
        // copy of it.
        if (line > 0 && row.weight == 0) {
            const Tap &above = rows_[static_cast<std::size_t>(first + line - 1)];
            if (above.weight == 0 && above.first == row.first) {
                std::copy_n(target - row_bytes, row_bytes, target);
                continue;
            }
        }
        const uint32_t keep_row = weight_one - row.weight;
        for (const Tap &column : columns_) {
            const uint32_t keep_column = weight_one - column.weight;
            const Rgb a = frame.pixel(column.first, row.first);
            const Rgb b = frame.pixel(column.second, row.first);
            const Rgb c = frame.pixel(column.first, row.second);
            const Rgb d = frame.pixel(column.second, row.second);
            const auto blend = [&](uint8_t Rgb::*channel) {
                constexpr uint32_t shift = 2 * weight_bits;
                const uint32_t upper = a.*channel * keep_column + b.*channel * column.weight;
                const uint32_t lower = c.*channel * keep_column + d.*channel * column.weight;
                return static_cast<uint8_t>((upper * keep_row + lower * row.weight + (1U << (shift - 1))) >> shift);
            };
            target[0] = blend(&Rgb::r);
            target[1] = blend(&Rgb::g);
            target[2] = blend(&Rgb::b);
            target[3] = 0xFF;
            target += bytes_per_pixel;
        }
    }
}

} // namespace pc::web
