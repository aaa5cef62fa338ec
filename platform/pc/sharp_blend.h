// Sharp scaling pixel by pixel, for the rooms that blend the pixels
// themselves (the Wayland window's shared memory, the web page's canvas):
// each screen row scaled across the display's width with the taps of
// sharp_taps, then each display row blended down between two of them. The
// room says how its pixels are stored (a pixel format below) and where the
// display rows go.
#ifndef PLATFORM_PC_SHARP_BLEND_H
#define PLATFORM_PC_SHARP_BLEND_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/pc/screen_geometry.h"

namespace pc {

// The pixel formats: a pixel is `units` elements of `Unit`, and `put`
// stores an opaque colour of 0..255 components in them. It is inlined even
// where the build optimizes for size, as the web page does, since a call
// per pixel would slow the page's drawing.

// Shared memory's XRGB8888, with the unused byte set: 0xFFRRGGBB.
struct Xrgb8888 {
    using Unit = uint32_t;
    static constexpr std::size_t units = 1;

    [[gnu::always_inline]] static void put(Unit *pixel, uint32_t r, uint32_t g, uint32_t b)
    {
        *pixel = 0xFF000000U | r << 16 | g << 8 | b;
    }
};

// A canvas's ImageData: red, green, blue and an opaque alpha byte.
struct Rgba8888 {
    using Unit = uint8_t;
    static constexpr std::size_t units = 4;

    [[gnu::always_inline]] static void put(Unit *pixel, uint32_t r, uint32_t g, uint32_t b)
    {
        pixel[0] = static_cast<uint8_t>(r);
        pixel[1] = static_cast<uint8_t>(g);
        pixel[2] = static_cast<uint8_t>(b);
        pixel[3] = 0xFF;
    }
};

class SharpBlend {
public:
    // The screen scaled onto `width` × `height` display pixels.
    SharpBlend(int width, int height)
        : width_(std::max(width, 0)), height_(std::max(height, 0)), columns_(sharp_taps(screen_width, width_)),
          rows_(sharp_taps(screen_height, height_))
    {
    }

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

private:
    // A screen row scaled across, not yet rounded: sharp_weight_one times
    // the 0..255 of each component, for each display column.
    struct WideRgb {
        uint32_t r, g, b;
    };

public:
    // The two screen rows that the display row blends, scaled across: rows
    // go down the screen, so each is scaled once, also when a frame is drawn
    // in several calls with the same lines. They hold on to the frame and to
    // the blend.
    class Lines {
    public:
        Lines(const Frame &frame, const SharpBlend &blend)
            : frame_(frame), columns_(blend.columns_), lines_{{{-1, std::vector<WideRgb>(columns_.size())},
                                                               {-1, std::vector<WideRgb>(columns_.size())}}}
        {
        }

        const WideRgb *of(int row)
        {
            for (const Line &line : lines_)
                if (line.row == row)
                    return line.colours.data();
            // The older of the two makes way.
            Line &line = lines_[0].row < lines_[1].row ? lines_[0] : lines_[1];
            line.row = row;
            scale(row, line.colours);
            return line.colours.data();
        }

    private:
        struct Line {
            int row;
            std::vector<WideRgb> colours;
        };

        // Its pixels asked of the frame once each, not once for each
        // display pixel that shows them.
        void scale(int row, std::vector<WideRgb> &colours) const
        {
            std::array<Rgb, screen_width> pixels{};
            for (int x = 0; x < screen_width; ++x)
                pixels[static_cast<std::size_t>(x)] = frame_.pixel(x, row);
            WideRgb *out = colours.data();
            for (const SharpTap &column : columns_) {
                const Rgb a = pixels[static_cast<std::size_t>(column.first)];
                // Most display pixels show one screen pixel: no blend to
                // work out, which counts in code that a browser has not yet
                // optimized, as on the first picture.
                if (column.weight == 0) {
                    *out++ = {a.r * sharp_weight_one, a.g * sharp_weight_one, a.b * sharp_weight_one};
                    continue;
                }
                const Rgb b = pixels[static_cast<std::size_t>(column.second)];
                const uint32_t keep = sharp_weight_one - column.weight;
                *out++ = {a.r * keep + b.r * column.weight, a.g * keep + b.g * column.weight,
                          a.b * keep + b.b * column.weight};
            }
        }

        const Frame &frame_;
        const std::vector<SharpTap> &columns_;
        std::array<Line, 2> lines_;
    };

    // Display rows `first` on, `count` of them at most (none past the
    // last), into rows of `width()` pixels at `target`, each row `stride`
    // units after the one above; what lies between the rows is left as it
    // is. The format is a template argument so that the inner loops store
    // their pixels directly.
    template <class Format>
    void draw_rows(Lines &lines, int first, int count, typename Format::Unit *target, std::size_t stride) const;

    // The same, in one call for the frame.
    template <class Format>
    void draw_rows(const Frame &frame, int first, int count, typename Format::Unit *target,
                   std::size_t stride) const
    {
        Lines lines(frame, *this);
        draw_rows<Format>(lines, first, count, target, stride);
    }

private:
    int width_;
    int height_;
    std::vector<SharpTap> columns_;
    std::vector<SharpTap> rows_;
};

template <class Format>
void SharpBlend::draw_rows(Lines &lines, int first, int count, typename Format::Unit *target,
                           std::size_t stride) const
{
    count = std::min(count, height_ - first);
    if (width_ == 0 || count <= 0)
        return;
    const std::size_t row_units = columns_.size() * Format::units;
    const auto drawn = std::span(rows_).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
    for (std::size_t line = 0; line < drawn.size(); ++line, target += stride) {
        const SharpTap &row = drawn[line];
        // A display row of one screen row, as the row above it was, is a
        // copy of it.
        if (line > 0 && row.weight == 0) {
            const SharpTap &above = drawn[line - 1];
            if (above.weight == 0 && above.first == row.first) {
                std::copy_n(target - stride, row_units, target);
                continue;
            }
        }
        const WideRgb *upper = lines.of(row.first);
        typename Format::Unit *pixel = target;
        if (row.weight == 0) {
            // One screen row: its line, rounded.
            constexpr uint32_t half = sharp_weight_one / 2;
            for (std::size_t x = 0; x < columns_.size(); ++x, pixel += Format::units)
                Format::put(pixel, (upper[x].r + half) >> sharp_weight_bits,
                            (upper[x].g + half) >> sharp_weight_bits, (upper[x].b + half) >> sharp_weight_bits);
            continue;
        }
        const WideRgb *lower = lines.of(row.second);
        const uint32_t weight = row.weight;
        const uint32_t keep = sharp_weight_one - weight;
        constexpr uint32_t shift = 2 * sharp_weight_bits;
        constexpr uint32_t half = 1U << (shift - 1);
        for (std::size_t x = 0; x < columns_.size(); ++x, pixel += Format::units)
            Format::put(pixel, (upper[x].r * keep + lower[x].r * weight + half) >> shift,
                        (upper[x].g * keep + lower[x].g * weight + half) >> shift,
                        (upper[x].b * keep + lower[x].b * weight + half) >> shift);
    }
}

} // namespace pc

#endif
