// The VGA's display-memory window, 64 KiB at A0000h. In mode 13h its first
// 64000 bytes are the screen, one colour index per pixel, top row first.
#ifndef PLATFORM_PC_DISPLAY_MEMORY_H
#define PLATFORM_PC_DISPLAY_MEMORY_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr uint32_t display_window_address = 0xA0000;
inline constexpr std::size_t display_window_size = 0x10000;
inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;

extern std::array<uint8_t, display_window_size> display_memory;

} // namespace pc

#endif
