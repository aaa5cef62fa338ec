// A screen where neighbours differ everywhere, in colours that use every
// bit: a blend, a wrong row or a wrong column shows. For the tests of the
// rooms' sharp scaling.
#ifndef TESTS_SCREEN_PATTERN_H
#define TESTS_SCREEN_PATTERN_H

#include <cstddef>
#include <cstdint>

#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"

inline void fill_screen()
{
    pc::dac.set_write_index(0);
    for (int index = 0; index < 256; ++index) {
        pc::dac.write_data(static_cast<uint8_t>(index % 64));
        pc::dac.write_data(static_cast<uint8_t>((index * 7) % 64));
        pc::dac.write_data(static_cast<uint8_t>(63 - index % 64));
    }
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            pc::display_memory[static_cast<std::size_t>(y * pc::screen_width + x)] =
                static_cast<uint8_t>((x * 37 + y * 101 + (x * y) % 13) % 256);
}

#endif
