// PC keystrokes from SDL's keyboard events, and the BIOS buffer they wait in.
#include <gtest/gtest.h>

#include "platform/pc/key_buffer.h"
#include "platform/pc/code_page_437.h"
#include "platform/sdl/keys.h"
#include "tests/unit/sdl_events.h"

namespace {

using pc::character_key;
using pc::extended_key;
using pc::Keystroke;

// An empty keystroke means that the key event alone gives nothing, either because text is to
// follow or because the key is only a modifier or a lock.
struct KeyCase {
    const char *name;
    SDL_Keysym keysym;
    std::optional<Keystroke> keystroke;
};

// GoogleTest finds this by the argument's type and names the case with it in failure messages,
// instead of dumping the struct's bytes.
void PrintTo(const KeyCase &c, std::ostream *out) { *out << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// Looks at the key event alone, with no Keyboard and no text event, so what one event leaves
// behind for the next plays no part here.
TEST_P(KeyTable, GivesTheKeystrokeOfAPcKeyboard)
{
    EXPECT_EQ(pc::sdl::keystroke_for_key(GetParam().keysym), GetParam().keystroke);
}

// Ctrl with a letter gives the letter's place in the alphabet, so Ctrl+Z is 26, with Shift held or
// not. Function keys run on from the first of their row: F1 is 0x3B and F10, nine further, 0x44.
// Each modifier has a row of its own, which is why F4 with Alt is 0x6B and not 0x3E. The names
// become test names, so they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"enter", key(SDLK_RETURN), character_key(13)},
        KeyCase{"keypad_enter", key(SDLK_KP_ENTER), character_key(13)},
        KeyCase{"ctrl_enter", key(SDLK_RETURN, KMOD_LCTRL), character_key(10)},
        KeyCase{"escape", key(SDLK_ESCAPE), character_key(27)},
        KeyCase{"backspace", key(SDLK_BACKSPACE), character_key(8)},
        KeyCase{"tab", key(SDLK_TAB), character_key(9)},
        KeyCase{"shift_tab", key(SDLK_TAB, KMOD_LSHIFT), extended_key(0x0F)},
        KeyCase{"ctrl_a", key(SDLK_a, KMOD_LCTRL), character_key(1)},
        KeyCase{"ctrl_c_is_a_character", key(SDLK_c, KMOD_RCTRL), character_key(3)},
        KeyCase{"ctrl_z", key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT), character_key(26)},
        KeyCase{"up", key(SDLK_UP), extended_key(0x48)},
        KeyCase{"down", key(SDLK_DOWN), extended_key(0x50)},
        KeyCase{"left", key(SDLK_LEFT), extended_key(0x4B)},
        KeyCase{"right", key(SDLK_RIGHT), extended_key(0x4D)},
        KeyCase{"home", key(SDLK_HOME), extended_key(0x47)},
        KeyCase{"end", key(SDLK_END), extended_key(0x4F)},
        KeyCase{"page_up", key(SDLK_PAGEUP), extended_key(0x49)},
        KeyCase{"page_down", key(SDLK_PAGEDOWN), extended_key(0x51)},
        KeyCase{"insert", key(SDLK_INSERT), extended_key(0x52)},
        KeyCase{"delete", key(SDLK_DELETE), extended_key(0x53)},
        KeyCase{"f1", key(SDLK_F1), extended_key(0x3B)},
        KeyCase{"f10", key(SDLK_F10), extended_key(0x44)},
        KeyCase{"f11", key(SDLK_F11), extended_key(0x85)},
        KeyCase{"f12", key(SDLK_F12), extended_key(0x86)},
        KeyCase{"shift_f1", key(SDLK_F1, KMOD_RSHIFT), extended_key(0x54)},
        KeyCase{"ctrl_f10", key(SDLK_F10, KMOD_LCTRL), extended_key(0x67)},
        KeyCase{"alt_f4", key(SDLK_F4, KMOD_LALT), extended_key(0x6B)},
        KeyCase{"ctrl_left", key(SDLK_LEFT, KMOD_LCTRL), extended_key(0x73)},
        KeyCase{"ctrl_right", key(SDLK_RIGHT, KMOD_LCTRL), extended_key(0x74)},
        KeyCase{"alt_x", key(SDLK_x, KMOD_LALT), extended_key(0x2D)},
        KeyCase{"alt_q", key(SDLK_q, KMOD_LALT), extended_key(0x10)},
        // Alt+letter names the key's place: on an AZERTY keyboard the key
        // that types 'a' is where QWERTY has 'q'.
        KeyCase{"alt_by_key_place", key(SDLK_a, KMOD_LALT, SDL_SCANCODE_Q), extended_key(0x10)},
        KeyCase{"alt_1", key(SDLK_1, KMOD_LALT), extended_key(0x78)},
        KeyCase{"alt_0", key(SDLK_0, KMOD_LALT), extended_key(0x81)},
        KeyCase{"keypad_8_without_num_lock", key(SDLK_KP_8), extended_key(0x48)},
        KeyCase{"keypad_period_without_num_lock", key(SDLK_KP_PERIOD), extended_key(0x53)},
        KeyCase{"keypad_8_with_num_lock_types_text", key(SDLK_KP_8, KMOD_NUM), std::nullopt},
        KeyCase{"letter_types_text", key(SDLK_a), std::nullopt},
        KeyCase{"space_types_text", key(SDLK_SPACE), std::nullopt},
        KeyCase{"altgr_letter_types_text", key(SDLK_e, KMOD_RALT), std::nullopt},
        KeyCase{"shift_alone", key(SDLK_LSHIFT, KMOD_LSHIFT), std::nullopt},
        KeyCase{"ctrl_alone", key(SDLK_RCTRL, KMOD_RCTRL), std::nullopt},
        KeyCase{"alt_alone", key(SDLK_LALT, KMOD_LALT), std::nullopt},
        KeyCase{"altgr_alone", key(SDLK_MODE), std::nullopt},
        KeyCase{"caps_lock_alone", key(SDLK_CAPSLOCK), std::nullopt},
        KeyCase{"num_lock_alone", key(SDLK_NUMLOCKCLEAR), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Plays the events through one Keyboard, so that what a key press leaves behind can affect the
// text after it, then empties the buffer in order. Each call starts with a new keyboard and
// buffer, so sequences don't influence each other. The buffer takes fifteen keystrokes; a longer
// sequence would lose its end.
std::vector<Keystroke> keystrokes(std::initializer_list<SDL_Event> events)
{
    pc::sdl::Keyboard keyboard;
    pc::KeyBuffer buffer;
    for (const SDL_Event &event : events)
        keyboard.handle(event, buffer);
    std::vector<Keystroke> result;
    // pop gives an empty optional once nothing is left, which ends the loop. A keystroke of any
    // value counts as true, since the optional is tested and not its content.
    while (const auto keystroke = buffer.pop())
        result.push_back(*keystroke);
    return result;
}

// Key events and text events overlap: a plain letter must count only by its text, Alt+letter only
// by its key. The sequences check that text is dropped only straight after a key that already gave
// its keystroke as Alt+X does. In the dead key case the press of E comes in between, so the "ê" is
// kept. Accented letters arrive as UTF-8 and leave as code page 437, "é" as 0x82.
TEST(SdlKeyboard, OneKeystrokePerKeyAsTheUserTypes)
{
    using Keystrokes = std::vector<Keystroke>;
    // A letter: its key event, then its text.
    EXPECT_EQ(keystrokes({key_down(SDLK_e), text("e")}), Keystrokes{character_key('e')});
    // Alt+X types an "x" as well, which is no second keystroke.
    EXPECT_EQ(keystrokes({key_down(SDLK_x, KMOD_LALT), text("x"), key_down(SDLK_y), text("y")}),
              (Keystrokes{extended_key(0x2D), character_key('y')}));
    // Text that comes without a key event of its own, after a key that
    // typed nothing.
    EXPECT_EQ(keystrokes({key_down(SDLK_RETURN), text("é")}), (Keystrokes{character_key(13), character_key(0x82)}));
    // A dead key, then the letter that it accents.
    EXPECT_EQ(keystrokes({key_down(SDLK_x, KMOD_LALT), key_down(SDLK_e), text("ê")}),
              (Keystrokes{extended_key(0x2D), character_key(0x88)}));
    // Key repeat gives keystrokes, as a PC's typematic does.
    SDL_Event repeated = key_down(SDLK_DOWN);
    // SDL reports a held key as further key-down events with repeat set; they must not be filtered
    // out.
    repeated.key.repeat = 1;
    EXPECT_EQ(keystrokes({key_down(SDLK_DOWN), repeated}), (Keystrokes{extended_key(0x50), extended_key(0x50)}));
    // Modifiers alone give nothing.
    EXPECT_EQ(keystrokes({key_down(SDLK_LSHIFT, KMOD_LSHIFT), key_down(SDLK_LCTRL, KMOD_LCTRL)}), Keystrokes{});
}

// Fills the buffer to its limit, empties it, then uses it long enough for its positions to come
// round again.
TEST(KeyBuffer, KeepsFifteenKeystrokesOldestFirst)
{
    pc::KeyBuffer buffer;
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(buffer.push(character_key(static_cast<uint8_t>('a' + i))));
    // The sixteenth keystroke is refused and push says so. The pops below show that it replaced
    // none of those waiting: they give 'a' to 'o' and no 'z'.
    EXPECT_FALSE(buffer.push(character_key('z')));

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(buffer.pop(), character_key(static_cast<uint8_t>('a' + i)));
    EXPECT_TRUE(buffer.empty());
    // Reading an empty buffer is allowed and gives no keystroke.
    EXPECT_EQ(buffer.pop(), std::nullopt);

    // Room again once read, and the ring wraps around.
    for (int round = 0; round < 40; ++round) {
        // Forty rounds are more than twice the fifteen keystrokes it holds. Each round pushes
        // another value, so a slot read from an earlier round would be noticed.
        EXPECT_TRUE(buffer.push(extended_key(static_cast<uint8_t>(round))));
        EXPECT_EQ(buffer.pop(), extended_key(static_cast<uint8_t>(round)));
    }
}

} // namespace
