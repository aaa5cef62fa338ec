// The Windows window's keys as its key messages give them: the scan code of
// WM_KEYDOWN and WM_SYSKEYDOWN with the shift state, and the UTF-16 code
// units of WM_CHAR.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/pc/key_buffer.h"
#include "platform/windows/keys.h"

namespace {

using pc::Keystroke;
using pc::character_key;
using pc::extended_key;
using windows::KeyDown;
using windows::Keys;
using windows::Press;

// Checks the two ways a Windows key reaches the key buffer. press() takes a key-down and either
// puts keystrokes in the buffer itself or returns what else is to become of the key;
// Keys::character() takes the text of a key one UTF-16 unit at a time and may need two units for
// one keystroke. Both tests run a table with a new buffer for every case and use this function to
// empty it for comparison.
std::vector<Keystroke> drained(pc::KeyBuffer &buffer)
{
    std::vector<Keystroke> keystrokes;
    while (const auto keystroke = buffer.pop())
        keystrokes.push_back(*keystroke);
    return keystrokes;
}

struct PressCase {
    std::string label;
    KeyDown key;
    Press press;
    // Empty in the table whenever press is something other than Press::keystrokes: such a key must
    // leave the buffer alone.
    std::vector<Keystroke> keystrokes;
};

TEST(WindowsKeys, KeyDownByScanCode)
{
    const pc::Shifts none{};
    const pc::Shifts shift{true, false, false};
    const pc::Shifts control{false, true, false};
    const pc::Shifts alt{false, false, true};
    // Control and Alt together, which must not count as Alt: AltGr+E is left to come as text,
    // while Alt+A gives an extended key.
    const pc::Shifts alt_gr{false, true, true};
    // Alt with the digit row follows the scan codes: 1 is 0x02 and gives 0x78, and 0, nine places
    // on at 0x0B, gives 0x78 + 9 = 0x81.
    const std::vector<PressCase> cases{
        {"Enter", {0x1C, false, false, none}, Press::keystrokes, {character_key(13)}},
        {"Ctrl+Enter", {0x1C, false, false, control}, Press::keystrokes, {character_key(10)}},
        {"Esc", {0x01, false, false, none}, Press::keystrokes, {character_key(27)}},
        {"Shift+Tab", {0x0F, false, false, shift}, Press::keystrokes, {extended_key(0x0F)}},
        {"Right", {0x4D, false, false, none}, Press::keystrokes, {extended_key(0x4D)}},
        {"Ctrl+Left", {0x4B, false, false, control}, Press::keystrokes, {extended_key(0x73)}},
        {"keypad 4 without Num Lock", {0x4B, false, false, none}, Press::keystrokes, {extended_key(0x4B)}},
        {"keypad 4 with Num Lock", {0x4B, true, false, none}, Press::text, {}},
        {"F10", {0x44, false, false, none}, Press::keystrokes, {extended_key(0x44)}},
        {"F11", {0x57, false, false, none}, Press::keystrokes, {extended_key(0x85)}},
        {"F12", {0x58, false, false, none}, Press::keystrokes, {extended_key(0x86)}},
        {"Alt+A by its place", {0x1E, false, false, alt}, Press::keystrokes, {extended_key(0x1E)}},
        {"Alt+1", {0x02, false, false, alt}, Press::keystrokes, {extended_key(0x78)}},
        {"Alt+0", {0x0B, false, false, alt}, Press::keystrokes, {extended_key(0x81)}},
        {"AltGr+E types", {0x12, false, false, alt_gr}, Press::text, {}},
        {"Alt+Enter", {0x1C, false, false, alt}, Press::full_screen, {}},
        {"Alt+F4 is Windows'", {0x3E, false, true, alt}, Press::system, {}},
        {"F4 alone", {0x3E, false, true, none}, Press::keystrokes, {extended_key(0x3E)}},
        {"a types", {0x1E, false, false, none}, Press::text, {}},
        {"Shift alone", {0x2A, false, false, shift}, Press::text, {}},
        {"Alt alone", {0x38, false, false, alt}, Press::text, {}},
    };
    for (const PressCase &test : cases) {
        SCOPED_TRACE(test.label);
        pc::KeyBuffer buffer;
        // Has to run before the buffer is drained below, since this call is what fills it.
        EXPECT_EQ(press(test.key, buffer), test.press);
        EXPECT_EQ(drained(buffer), test.keystrokes);
    }
}

TEST(WindowsKeys, TextInCodePage437)
{
    struct Case {
        std::string label;
        std::u16string units;
        std::vector<Keystroke> keystrokes;
    };
    const std::vector<Case> cases{
        {"a", u"a", {character_key('a')}},
        {"Ctrl+C", u"\x03", {character_key(3)}},
        {"é", u"é", {character_key(0x82)}},
        {"€, which code page 437 lacks", u"€", {character_key('?')}},
        {"a character beyond the first plane, in two units", u"😀", {character_key('?')}},
        {"a lone second unit", u"\xDC00", {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // One Keys serves all units of a case, because the first half of a pair must be remembered
        // until the second comes. The emoji is two units but gives a single '?'. A new one per
        // case keeps a half from reaching the next, and a second half without a first gives
        // nothing.
        Keys keys;
        pc::KeyBuffer buffer;
        for (const char16_t unit : test.units)
            keys.character(unit, buffer);
        EXPECT_EQ(drained(buffer), test.keystrokes);
    }
}

} // namespace
