/*
 * Sorts each key press into keystrokes pushed at once, text left to Windows, or a command for the
 * window, and turns the text that comes back into code page 437 keystrokes. A press goes through
 * one of the two ways, so that no key is typed twice.
 */
#include "platform/windows/keys.h"

#include <optional>
#include <string>

#include "platform/pc/code_page_437.h"

namespace windows {

Press press(const KeyDown &key, pc::KeyBuffer &buffer)
{
    // Tested before the scan code is looked up, or F4 could be taken as a keystroke.
    if (key.f4 && key.shifts.alt)
        return Press::system;
    const std::optional<pc::PcKey> named = pc::key_of_scan_code(key.scan_code);
    // The keypad's keys type their digits while Num Lock is on.
    if (named && !key.keypad_text) {
        if (*named == pc::PcKey::enter && key.shifts.alt)
            return Press::full_screen;
        buffer.push(pc::pc_keystroke(*named, key.shifts));
        return Press::keystrokes;
    }
    // Ctrl+Alt is how Windows reports AltGr: what it types is text.
    if (key.shifts.alt && !key.shifts.control) {
        if (const std::optional<char> us = pc::us_key_of_scan_code(key.scan_code)) {
            if (const std::optional<pc::Keystroke> keystroke = pc::alt_keystroke(*us))
                buffer.push(*keystroke);
            // Also where the letter has no Alt keystroke: the press is used up and makes no text.
            return Press::keystrokes;
        }
    }
    return Press::text;
}

void Keys::character(char16_t unit, pc::KeyBuffer &buffer)
{
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_surrogate_ = true;
        return;
    }
    const bool low_surrogate = unit >= 0xDC00 && unit <= 0xDFFF;
    if (low_surrogate && !high_surrogate_)
        return;
    // A high half followed by an ordinary character is dropped, and that character is typed: D83D
    // then 0041 gives only 'A', D83D then DE00 one '?'.
    high_surrogate_ = false;
    if (low_surrogate) {
        buffer.push(pc::character_key('?'));
        return;
    }
    std::string utf8;
    pc::append_utf8(utf8, unit);
    for (const uint8_t character : pc::cp437_from_utf8(utf8))
        buffer.push(pc::character_key(character));
}

} // namespace windows
