// PC keystrokes from Windows' key messages: the scan code that
// WM_KEYDOWN and WM_SYSKEYDOWN carry names the keys that DOS knows by code,
// and Alt+letter by the key's place; text comes from WM_CHAR, in code page
// 437. Alt+Enter is the full-screen switch; modifiers alone, and keys the
// PC lacks, give nothing. Plain C++, without Windows' headers.
#ifndef PLATFORM_WINDOWS_KEYS_H
#define PLATFORM_WINDOWS_KEYS_H

#include <cstdint>

#include "platform/pc/key_buffer.h"
#include "platform/pc/key_codes.h"

namespace windows {

// A key as WM_KEYDOWN or WM_SYSKEYDOWN gives it.
struct KeyDown {
    uint8_t scan_code = 0;    // bits 16 to 23 of lParam
    bool keypad_text = false; // wParam is a keypad digit or its decimal point: Num Lock is on
    bool f4 = false;          // wParam is VK_F4
    pc::Shifts shifts;        // the state of Shift, Ctrl and Alt as the message came
};

// What a key press is: keystrokes already in the buffer; the text that
// Windows makes of it (TranslateMessage, then WM_CHAR), none for a
// modifier; the full-screen switch; or Windows' own (Alt+F4 closes).
enum class Press { keystrokes, text, full_screen, system };

Press press(const KeyDown &key, pc::KeyBuffer &buffer);

// Text from WM_CHAR, which may come in halves.
class Keys {
public:
    // One UTF-16 code unit of WM_CHAR; a character beyond the first plane
    // comes in two, and is one '?' (code page 437 has none of them).
    void character(char16_t unit, pc::KeyBuffer &buffer);

private:
    bool high_surrogate_ = false;
};

} // namespace windows

#endif
