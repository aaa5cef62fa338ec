// The text screen is the terminal that standard output goes to.
#ifndef PLATFORM_PC_TEXT_SCREEN_H
#define PLATFORM_PC_TEXT_SCREEN_H

namespace pc {

// As the mode switch does on a PC: a blank screen, the cursor top-left.
// Only a terminal is cleared; a pipe or a file gets nothing but the
// program's own text.
void clear_text_screen();

} // namespace pc

#endif
