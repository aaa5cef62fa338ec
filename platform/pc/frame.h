// The graphics screen as the monitor shows it at one moment: each byte of
// display memory in its DAC register's colour, the 256 registers converted
// to 8 bits once. Every presenter draws from a frame, and samples the
// screen through it.
#ifndef PLATFORM_PC_FRAME_H
#define PLATFORM_PC_FRAME_H

#include <array>
#include <span>

#include "platform/pc/dac.h"

namespace pc {

// Of `count` equal parts laid over `size` screen pixels, the pixel at the
// centre of part `index`.
constexpr int sample_at(int index, int count, int size) { return (2 * index + 1) * size / (2 * count); }

class Frame {
public:
    // The DAC's colours as they are now; the pixels are read from display
    // memory as they are asked for.
    Frame();

    // The pixel in row y (0 to 199), column x (0 to 319).
    [[nodiscard]] Rgb pixel(int x, int y) const;

    // The DAC's registers, 0 to 255 each.
    [[nodiscard]] const std::array<Rgb, Dac::register_count> &colours() const { return colours_; }

    // Row `row` of a grid of `line.size()` columns by `rows` rows laid over
    // the screen: each grid cell takes the screen pixel at its centre
    // (sample_at), so that every screen pixel becomes a uniform block where
    // the grid is finer than the screen, and no part of the screen is
    // favoured where it is coarser.
    void sample_row(int row, int rows, std::span<Rgb> line) const;

private:
    std::array<Rgb, Dac::register_count> colours_{};
};

} // namespace pc

#endif
