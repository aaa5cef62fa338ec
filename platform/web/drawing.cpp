#include "platform/web/drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/pc/display_memory.h"
#include "platform/screen_geometry.h"

namespace pc::web {

namespace {

constexpr uint32_t weight_bits = sharp_weight_bits;
constexpr uint32_t weight_one = sharp_weight_one;
constexpr std::size_t bytes_per_pixel = 4;

} // namespace

Drawing::Drawing(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), columns_(sharp_taps(screen_width, width_)),
      rows_(sharp_taps(screen_height, height_))
{
}

void Drawing::draw_rows(const Frame &frame, int first, std::span<uint8_t> rgba) const
{
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * bytes_per_pixel;
    if (row_bytes == 0)
        return;
    const int count = std::min(static_cast<int>(rgba.size() / row_bytes), height_ - first);

    // Screen rows scaled across, in 1024ths: each display row blends two of
    // them, and rows go down the screen, so two are kept.
    struct Line {
        int row = -1;
        std::vector<uint32_t> channels; // red, green, blue of each display column
    };
    std::array<Line, 2> lines;
    const auto line_of = [&](int row) -> const std::vector<uint32_t> & {
        for (const Line &line : lines)
            if (line.row == row)
                return line.channels;
        Line &line = lines[0].row < lines[1].row ? lines[0] : lines[1];
        line.row = row;
        line.channels.resize(columns_.size() * 3);
        std::array<Rgb, screen_width> pixels{};
        for (int x = 0; x < screen_width; ++x)
            pixels[static_cast<std::size_t>(x)] = frame.pixel(x, row);
        uint32_t *out = line.channels.data();
        for (const SharpTap &column : columns_) {
            const Rgb a = pixels[static_cast<std::size_t>(column.first)];
            // Most display pixels show one screen pixel: no blend to work
            // out, which counts in code that the browser has not yet
            // optimized, as on the first picture.
            if (column.weight == 0) {
                *out++ = a.r * weight_one;
                *out++ = a.g * weight_one;
                *out++ = a.b * weight_one;
                continue;
            }
            const Rgb b = pixels[static_cast<std::size_t>(column.second)];
            const uint32_t keep = weight_one - column.weight;
            *out++ = a.r * keep + b.r * column.weight;
            *out++ = a.g * keep + b.g * column.weight;
            *out++ = a.b * keep + b.b * column.weight;
        }
        return line.channels;
    };

    for (int line = 0; line < count; ++line) {
        const SharpTap &row = rows_[static_cast<std::size_t>(first + line)];
        uint8_t *target = rgba.data() + static_cast<std::size_t>(line) * row_bytes;
        // A display row of one screen row, as the row above it was, is a
        // copy of it.
        if (line > 0 && row.weight == 0) {
            const SharpTap &above = rows_[static_cast<std::size_t>(first + line - 1)];
            if (above.weight == 0 && above.first == row.first) {
                std::memcpy(target, target - row_bytes, row_bytes);
                continue;
            }
        }
        const uint32_t *upper = line_of(row.first).data();
        if (row.weight == 0) {
            // One screen row: its line, rounded.
            for (std::size_t x = 0; x < columns_.size(); ++x) {
                for (int channel = 0; channel < 3; ++channel)
                    *target++ = static_cast<uint8_t>((*upper++ + weight_one / 2) >> weight_bits);
                *target++ = 0xFF;
            }
            continue;
        }
        const uint32_t *lower = line_of(row.second).data();
        const uint32_t keep = weight_one - row.weight;
        constexpr uint32_t shift = 2 * weight_bits;
        constexpr uint32_t half = 1U << (shift - 1);
        for (std::size_t x = 0; x < columns_.size(); ++x) {
            for (int channel = 0; channel < 3; ++channel, ++upper, ++lower)
                *target++ = static_cast<uint8_t>((*upper * keep + *lower * row.weight + half) >> shift);
            *target++ = 0xFF;
        }
    }
}

} // namespace pc::web
