// The PC keyboard's keys that are not plain characters, and what DOS's
// console input gives for each in each shift state: Enter, Esc, Backspace
// and Tab one character (Shift+Tab excepted), the cursor, editing and
// function keys two, 0 and the BIOS's scan code. The one table of these
// codes: every presenter names its keys onto these.
#ifndef PLATFORM_PC_KEY_CODES_H
#define PLATFORM_PC_KEY_CODES_H

#include <optional>

#include "platform/pc/keystroke.h"

namespace pc {

// clang-format off
enum class PcKey {
    enter, escape, backspace, tab,
    up, down, left, right, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};
// clang-format on

struct Shifts {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// Alt wins over Ctrl, which wins over Shift, as in the BIOS.
Keystroke pc_keystroke(PcKey key, Shifts shifts = {});

// Alt with a letter or a digit key, by the key's place on a US keyboard
// ('a' … 'z', '0' … '9'); nothing for other characters.
std::optional<Keystroke> alt_keystroke(char key);

} // namespace pc

#endif
