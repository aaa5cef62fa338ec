#include "platform/video_memory.h"

#include "platform/dos.h"

namespace pc {

std::array<uint8_t, video_window_size> video_memory{};

} // namespace pc

// Real-mode addresses are segment × 16 + offset; only the display window
// exists on this PC.
void *MK_FP(uint16_t segment, uint16_t offset)
{
    const uint32_t address = (uint32_t{segment} << 4) + offset;
    if (address < pc::video_window_address ||
        address >= pc::video_window_address + pc::video_window_size)
        return nullptr;
    return &pc::video_memory[address - pc::video_window_address];
}
