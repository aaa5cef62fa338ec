// Keystrokes from xkbcommon keymaps built here from layout names (the US and
// French layouts, one with a dead key): what each key gives DOS, with the
// modifiers' state kept from the presses and releases, as a server would.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xkbcommon/xkbcommon.h>

#include "platform/pc/key_buffer.h"
#include "platform/xkb/keyboard.h"
#include "temp_folder.h"

namespace {

using pc::Keystroke;
using pc::character_key;
using pc::extended_key;
using xkb::Keyboard;
using xkb::Press;

// Linux's key codes as xkbcommon numbers them (evdev + 8).
// clang-format off
enum Key : xkb_keycode_t {
    esc = 9, one = 10, two = 11, zero = 19, backspace = 22, tab = 23, q = 24, w = 25, e = 26,
    bracket_left = 34, enter = 36, left_ctrl = 37, a = 38, apostrophe = 48, left_shift = 50,
    z = 52, m = 58, left_alt = 64, space = 65, caps_lock = 66, f1 = 67, num_lock = 77, kp_4 = 83,
    f11 = 95, f12 = 96, kp_enter = 104, right_alt = 108, home = 110, up = 111, left = 113,
    del = 119,
};
// clang-format on

struct Case {
    const char *label;
    std::vector<xkb_keycode_t> keys;
    std::vector<Keystroke> expected;
};

// Builds a keyboard from a layout name and plays chords on it. A derived fixture calls use_layout
// from SetUp; after that chord and check work on the same keyboard_, so locks and an unfinished
// dead-key sequence carry over from one chord to the next within a test.
class KeyboardTest : public ::testing::Test {
protected:
    // A failed ASSERT returns from this function alone. Since the fixtures call it from SetUp, the
    // fatal failure also makes gtest skip the test's body, so chord does not run with a null
    // keyboard_.
    void use_layout(const char *layout, const char *variant = "")
    {
        context_ = xkb::quiet_context();
        ASSERT_TRUE(context_);
        // The fields in order are rules, model, layout, variant and options.
        const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
        xkb_keymap *keymap = xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ASSERT_NE(keymap, nullptr) << layout;
        keyboard_ = std::make_unique<Keyboard>(context_.get(), keymap, nullptr, Keyboard::Modifiers::from_keys);
    }

    // The keys pressed in order and released in reverse order, as a chord.
    std::vector<Keystroke> chord(const std::vector<xkb_keycode_t> &keys, Press *press = nullptr)
    {
        // A new buffer for every chord, so the result holds this chord's keystrokes and none from
        // an earlier one.
        pc::KeyBuffer buffer;
        Press last = Press::nothing;
        // Each press overwrites last, so the caller gets the answer to the final key: for Alt then
        // Enter, what Enter gave and not what Alt gave.
        for (const xkb_keycode_t key : keys)
            last = keyboard_->press(key, buffer);
        // The modifiers' state comes from presses and releases, so a key left down would change
        // the next chord. Going backwards keeps a modifier held until the key it modifies is up.
        std::for_each(keys.rbegin(), keys.rend(), [&](xkb_keycode_t key) { keyboard_->release(key); });
        if (press != nullptr)
            *press = last;
        std::vector<Keystroke> got;
        while (const std::optional<Keystroke> keystroke = buffer.pop())
            got.push_back(*keystroke);
        return got;
    }

    // The cases run on one keyboard, so a case must not leave a lock on or a dead key waiting, or
    // it would change those after it. EXPECT lets the remaining cases run after a failure.
    void check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(chord(c.keys), c.expected) << c.label;
    }

    xkb::Context context_;
    // Declared after context_ and so destroyed before it: the keyboard goes while the context it
    // was built with is still there.
    std::unique_ptr<Keyboard> keyboard_;
};

class UsKeyboard : public KeyboardTest {
protected:
    void SetUp() override { use_layout("us"); }
};

TEST_F(UsKeyboard, KeysGiveDosCodes)
{
    // Ctrl with a letter gives the letter's place in the alphabet, 1 for a and 26 for z. Alt with
    // a letter gives the key's scan code as an extended key. The Alt digits run along the row from
    // 78h for 1, so 0, which stands after 9, is 78h + 9 = 81h.
    const std::vector<Case> cases = {
        {"a", {a}, {character_key('a')}},
        {"Shift+a", {left_shift, a}, {character_key('A')}},
        {"Shift+1", {left_shift, one}, {character_key('!')}},
        {"space", {space}, {character_key(' ')}},
        {"Enter", {enter}, {character_key(13)}},
        {"keypad Enter", {kp_enter}, {character_key(13)}},
        {"Ctrl+Enter", {left_ctrl, enter}, {character_key(10)}},
        {"Esc", {esc}, {character_key(27)}},
        {"Backspace", {backspace}, {character_key(8)}},
        {"Ctrl+Backspace", {left_ctrl, backspace}, {character_key(127)}},
        {"Tab", {tab}, {character_key(9)}},
        {"Shift+Tab", {left_shift, tab}, {extended_key(0x0F)}},
        {"Ctrl+a", {left_ctrl, a}, {character_key(1)}},
        {"Ctrl+z", {left_ctrl, z}, {character_key(26)}},
        {"Up", {up}, {extended_key(0x48)}},
        {"Ctrl+Left", {left_ctrl, left}, {extended_key(0x73)}},
        {"Home", {home}, {extended_key(0x47)}},
        {"Delete", {del}, {extended_key(0x53)}},
        {"F1", {f1}, {extended_key(0x3B)}},
        {"Shift+F1", {left_shift, f1}, {extended_key(0x54)}},
        {"Alt+F1", {left_alt, f1}, {extended_key(0x68)}},
        {"F11", {f11}, {extended_key(0x85)}},
        {"F12", {f12}, {extended_key(0x86)}},
        {"Alt+a", {left_alt, a}, {extended_key(0x1E)}},
        {"Alt+m", {left_alt, m}, {extended_key(0x32)}},
        {"Alt+1", {left_alt, one}, {extended_key(0x78)}},
        {"Alt+0", {left_alt, zero}, {extended_key(0x81)}},
        // Num Lock is off in a new state: the keypad's 4 is its Left.
        {"keypad 4", {kp_4}, {extended_key(0x4B)}},
    };
    check(cases);
}

TEST_F(UsKeyboard, ModifiersAndLocksAloneGiveNothing)
{
    for (const xkb_keycode_t key : {left_shift, left_ctrl, left_alt, right_alt, caps_lock, num_lock}) {
        // Starts as a value the test does not expect, so the check below passes only if chord has
        // stored the last key's answer.
        Press press = Press::keystrokes;
        EXPECT_TRUE(chord({key}, &press).empty()) << key;
        EXPECT_EQ(press, Press::nothing) << key;
    }
}

TEST_F(UsKeyboard, LocksChangeWhatKeysType)
{
    // Caps Lock pressed and released stays locked, so the next chord types a capital; the second
    // press takes the lock off again. Num Lock then turns the keypad's 4 from Left, 4Bh in the
    // table above, into the digit.
    chord({caps_lock});
    EXPECT_EQ(chord({a}), std::vector{character_key('A')});
    chord({caps_lock});
    chord({num_lock});
    EXPECT_EQ(chord({kp_4}), std::vector{character_key('4')});
}

TEST_F(UsKeyboard, AltEnterIsTheFullScreenSwitchAndNoKeystroke)
{
    for (const xkb_keycode_t key : {enter, kp_enter}) {
        Press press = Press::nothing;
        EXPECT_TRUE(chord({left_alt, key}, &press).empty());
        EXPECT_EQ(press, Press::full_screen);
    }
    // Enter without Alt on the same keyboard: it is an ordinary keystroke again, which also shows
    // that Alt did not stay held after the chords above.
    Press press = Press::nothing;
    EXPECT_EQ(chord({enter}, &press), std::vector{character_key(13)});
    EXPECT_EQ(press, Press::keystrokes);
}

TEST_F(UsKeyboard, ModifiersFromTheServer)
{
    // The server's word on the modifiers, not the keys, counts: Shift held
    // as the server reports it, with no Shift key pressed here.
    xkb_keymap *keymap = xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr);
    // xkbcommon numbers modifiers by index, while update_modifiers takes a mask, hence the shift
    // below: index 0 would give the mask 1.
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    Keyboard keyboard(context_.get(), keymap, nullptr, Keyboard::Modifiers::from_server);
    pc::KeyBuffer buffer;
    keyboard.update_modifiers(1U << shift, 0, 0, 0, 0, 0);
    keyboard.press(a, buffer);
    keyboard.press(left_shift, buffer); // changes nothing by itself
    // The server now reports no Shift, though left_shift was pressed above and not released. The
    // next a must come out small, which proves that the key itself was not counted.
    keyboard.update_modifiers(0, 0, 0, 0, 0, 0);
    keyboard.press(a, buffer);
    // The buffer gives back the oldest keystroke first: the a typed under the reported Shift, then
    // the one typed after it was cleared. The Shift press between them must have added nothing.
    EXPECT_EQ(buffer.pop(), character_key('A'));
    EXPECT_EQ(buffer.pop(), character_key('a'));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(keyboard.repeats(a));
    EXPECT_FALSE(keyboard.repeats(left_shift));
}

// Takes a keymap through its text form and back: compiled from names, written out as text, then
// read by from_text, the way a keymap arrives from a compositor.
TEST(KeyboardText, CompositorKeymapText)
{
    const xkb::Context context = xkb::quiet_context();
    const xkb_rule_names names{"evdev", "pc105", "fr", "", ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr);
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // As Wayland sends it: with its NUL.
    const std::string sent(text, std::strlen(text) + 1);
    // xkb_keymap_get_as_string hands over memory that the caller must free. The copy in sent is
    // made first, and from here on neither text nor the first keymap is needed.
    std::free(text);
    xkb_keymap_unref(keymap);

    const std::unique_ptr<Keyboard> keyboard =
        Keyboard::from_text(context.get(), sent, Keyboard::Modifiers::from_keys);
    ASSERT_NE(keyboard, nullptr);
    pc::KeyBuffer buffer;
    keyboard->press(q, buffer); // A on a French keyboard
    EXPECT_EQ(buffer.pop(), character_key('a'));
    // Text that does not parse as a keymap gives a null pointer, which callers have to check for.
    EXPECT_EQ(Keyboard::from_text(context.get(), "not a keymap", Keyboard::Modifiers::from_keys), nullptr);
}

class FrenchKeyboard : public KeyboardTest {
protected:
    void SetUp() override { use_layout("fr"); }
};

TEST_F(FrenchKeyboard, TextComesFromTheLayout)
{
    // The right Alt key is AltGr in this layout and selects another character on the key, so its
    // cases expect text, while left Alt gives an extended key.
    const std::vector<Case> cases = {
        {"the key where US has q", {q}, {character_key('a')}},
        {"the key where US has a", {a}, {character_key('q')}},
        {"the 2 key: é, 82h in code page 437", {two}, {character_key(0x82)}},
        {"Shift with the 2 key", {left_shift, two}, {character_key('2')}},
        {"AltGr+e: €, which code page 437 lacks", {right_alt, e}, {character_key('?')}},
        {"AltGr+0: @", {right_alt, zero}, {character_key('@')}},
        // Ctrl+A by the layout's A; Alt+A by the key's place: US's q.
        {"Ctrl+A", {left_ctrl, q}, {character_key(1)}},
        {"Alt with the key where US has q", {left_alt, q}, {extended_key(0x10)}},
    };
    check(cases);
}

// A dead key (^ on the French keyboard, the key right of P) and a Compose
// table of the test's own.
class DeadKeys : public KeyboardTest {
protected:
    // The Compose file and XCOMPOSEFILE must both be in place before use_layout builds the
    // keyboard. The temporary ofstream closes at the end of its statement, so the file is complete
    // by then.
    void SetUp() override
    {
        const std::string path = (folder_.path() / "Compose").string();
        std::ofstream(path) << "<dead_circumflex> <e> : \"ê\" ecircumflex\n"
                               "<dead_circumflex> <space> : \"^\" asciicircum\n";
        // The value is copied into previous_ because the pointer from getenv may no longer be
        // valid after setenv.
        const char *previous = std::getenv("XCOMPOSEFILE");
        if (previous != nullptr)
            previous_ = previous;
        // Kept apart from previous_ so that TearDown can tell a variable that was unset from one
        // that was set but empty.
        had_previous_ = previous != nullptr;
        setenv("XCOMPOSEFILE", path.c_str(), 1);
        use_layout("fr");
    }
    // The environment belongs to the whole process, so without this the tests that run later would
    // still see this test's Compose path.
    void TearDown() override
    {
        if (had_previous_)
            setenv("XCOMPOSEFILE", previous_.c_str(), 1);
        else
            unsetenv("XCOMPOSEFILE");
    }

    TempFolder folder_;
    std::string previous_;
    bool had_previous_ = false;
};

TEST_F(DeadKeys, DeadKeyCombinesWithTheNextKey)
{
    Press press = Press::keystrokes;
    EXPECT_TRUE(chord({bracket_left}, &press).empty()); // dead ^
    EXPECT_EQ(press, Press::nothing);
    // The first e completes the sequence and gives ê, 88h in code page 437. The second e is plain,
    // so the dead key applied just once.
    EXPECT_EQ(chord({e}), std::vector{character_key(0x88)}); // ê
    EXPECT_EQ(chord({e}), std::vector{character_key('e')});

    chord({bracket_left});
    EXPECT_EQ(chord({space}), std::vector{character_key('^')});
    // A sequence that the table lacks gives nothing, and ends: the key
    // where US has m is the comma on a French keyboard.
    chord({bracket_left});
    // The first m is swallowed along with the dead key; the second types its comma, so the failed
    // sequence left nothing behind.
    EXPECT_TRUE(chord({m}).empty());
    EXPECT_EQ(chord({m}), std::vector{character_key(',')});
}

} // namespace
