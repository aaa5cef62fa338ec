#include "platform/pc/display_memory.h"

#include <dos.h>

namespace pc {

std::array<uint8_t, display_window_size> display_memory{};

} // namespace pc

// Real-mode addresses are segment × 16 + offset; only the display window
// exists on this PC.
void *MK_FP(uint16_t segment, uint16_t offset)
{
    const uint32_t address = (uint32_t{segment} << 4) + offset;
    if (address < pc::display_window_address || address >= pc::display_window_address + pc::display_window_size)
        return nullptr;
    return &pc::display_memory[address - pc::display_window_address];
}
