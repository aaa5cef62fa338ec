// The text screen at the end, where the show had no console to write to (it
// was started from Explorer): a window of the PC's 80 × 25 cells, light grey
// on black as its text mode shows them, at the monitor's scale, until it is
// closed or a key is pressed. A DOS user sees the text once the program has
// ended; this window is where that text can be seen here.
#ifndef PLATFORM_WINDOWS_TEXT_WINDOW_H
#define PLATFORM_WINDOWS_TEXT_WINDOW_H

#include "platform/pc/text_cells.h"

namespace windows {

void show_text_window(const pc::TextCells &cells);

} // namespace windows

#endif
