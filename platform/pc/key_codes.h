// The PC keyboard's keys that are not plain characters, and what DOS's
// console input gives for each in each shift state: Enter, Esc, Backspace
// and Tab one character (Shift+Tab excepted), the cursor, editing and
// function keys two, 0 and the BIOS's scan code. The one table of these
// codes: every presenter names its keys onto these.
#ifndef PLATFORM_PC_KEY_CODES_H
#define PLATFORM_PC_KEY_CODES_H

#include <cstdint>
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

// The key that sends this scan code (the PC keyboard's set 1, which Windows
// gives too) among those of PcKey; the grey cursor and editing keys send the
// same codes as the keypad's, after an E0h that this leaves aside. Nothing
// for keys that type characters and for modifiers.
std::optional<PcKey> key_of_scan_code(uint8_t scan_code);

// The letter or digit key at the place of this scan code, as alt_keystroke
// takes it ('a' … 'z', '0' … '9'); nothing for other keys.
std::optional<char> us_key_of_scan_code(uint8_t scan_code);

} // namespace pc

#endif
