// The video mode that the BIOS last set, and what shows it.
#ifndef PLATFORM_PC_VIDEO_MODE_H
#define PLATFORM_PC_VIDEO_MODE_H

#include <cstdint>
#include <memory>

#include "platform/pc/presenter.h"

namespace pc {

inline constexpr uint8_t graphics_mode = 0x13;
inline constexpr uint8_t text_mode = 0x03;

// BIOS function 00h. Mode 13h clears the display memory and shows the
// graphics screen; mode 3 goes back to the text screen. Other modes do not
// exist on this PC and change nothing.
void set_video_mode(uint8_t mode);

// The graphics screen's presenter; null in text mode.
Presenter *graphics_screen();

// The presenter kept while in mode 13h; let go, back to the text screen.
void keep_graphics_screen(std::unique_ptr<Presenter> presenter);
void close_graphics_screen();

} // namespace pc

#endif
