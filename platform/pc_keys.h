// The keys of a PC keyboard that give DOS two characters, 0 and a scan
// code, and the codes that the BIOS reports for them in each shift state.
// The window and the terminal each find these keys their own way.
#ifndef PLATFORM_PC_KEYS_H
#define PLATFORM_PC_KEYS_H

#include <optional>

#include "platform/keystroke.h"

namespace pc {

enum class PcKey {
    up, down, left, right, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

struct Shifts {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// Alt wins over Ctrl, which wins over Shift, as in the BIOS.
Keystroke extended_keystroke(PcKey key, Shifts shifts);

// Alt with a letter or a digit key, by the key's place on a US keyboard
// ('a' … 'z', '0' … '9'); nothing for other characters.
std::optional<Keystroke> alt_keystroke(char key);

} // namespace pc

#endif
