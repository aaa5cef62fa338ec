// The video mode that the BIOS last set, and what shows it.
#ifndef PLATFORM_PC_VIDEO_MODE_H
#define PLATFORM_PC_VIDEO_MODE_H

#include <cstdint>

#include "platform/presenter.h"

namespace pc {

inline constexpr uint8_t graphics_mode = 0x13;
inline constexpr uint8_t text_mode = 0x03;

// BIOS function 00h. Mode 13h clears the display memory and shows the
// graphics screen; mode 3 goes back to the text screen. Other modes do not
// exist on this PC and change nothing.
void set_video_mode(uint8_t mode);

// The graphics screen's presenter; null in text mode.
Presenter *graphics_screen();

// The user ended the show from the graphics screen: back to text, and the
// process ends with status 0 without another word.
[[noreturn]] void end_show();

} // namespace pc

#endif
