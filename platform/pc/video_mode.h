// The video mode that the BIOS last set, and what shows it.
#ifndef PLATFORM_PC_VIDEO_MODE_H
#define PLATFORM_PC_VIDEO_MODE_H

#include <cstdint>
#include <string_view>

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

// The presenter kept while in mode 13h; let go, back to the text screen.
void keep_graphics_screen(std::unique_ptr<Presenter> presenter);
void close_graphics_screen();

// The user ended the show from the graphics screen: back to text, and the
// process ends with status 0 without another word.
[[noreturn]] void end_show();

// The graphics screen failed under the show (its terminal or window gave
// an error): back to text, `why` in one line on standard error, status 1.
[[noreturn]] void fail_show(std::string_view why);

} // namespace pc

#endif
