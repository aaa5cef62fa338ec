// The Wayland window's keys as the compositor sends them: a keymap as text
// in a file, presses and releases by the kernel's key codes, the modifiers'
// state from the compositor, and the client's own repeat of a key held down
// at the compositor's rate, timed on a clock the test moves.
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <xkbcommon/xkbcommon.h>

#include "platform/pc/key_buffer.h"
#include "platform/wayland/keys.h"
#include "platform/xkb/keyboard.h"

namespace {

using namespace std::chrono_literals;
using pc::Keystroke;
using pc::character_key;
using wayland::Keys;

// The kernel's key codes, as Wayland sends them.
constexpr uint32_t key_a = 30;
constexpr uint32_t key_b = 48;
constexpr uint32_t key_enter = 28;
constexpr uint32_t key_left_shift = 42;
constexpr uint32_t key_left_alt = 56;

class WaylandKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = xkb::quiet_context();
        ASSERT_TRUE(context_);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap_ = xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ASSERT_NE(keymap_, nullptr);
        send_keymap(keys_);
        keys_.deliver_to(buffer_);
    }

    void TearDown() override { xkb_keymap_unref(keymap_); }

    // As the compositor does: the text, with its NUL, in a file.
    void send_keymap(Keys &keys)
    {
        char *text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::string keymap_text(text);
        std::free(text);
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, keymap_text.c_str(), keymap_text.size() + 1),
                  static_cast<ssize_t>(keymap_text.size() + 1));
        keys.set_keymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(keymap_text.size() + 1));
    }

    // The modifiers named, as the compositor's modifiers event says them.
    void hold_modifiers(const std::vector<const char *> &names)
    {
        uint32_t mask = 0;
        for (const char *name : names)
            mask |= 1U << xkb_keymap_mod_get_index(keymap_, name);
        keys_.set_modifiers(mask, 0, 0, 0);
    }

    std::vector<Keystroke> typed()
    {
        std::vector<Keystroke> got;
        while (const std::optional<Keystroke> keystroke = buffer_.pop())
            got.push_back(*keystroke);
        return got;
    }

    xkb::Context context_;
    xkb_keymap *keymap_ = nullptr;
    pc::KeyBuffer buffer_;
    Keys keys_;
    const Keys::Clock::time_point start_{Keys::Clock::now()};
};

TEST_F(WaylandKeys, HeldKeyRepeatsAfterTheDelayAtTheRate)
{
    keys_.set_repeat(25, 600); // 40 ms apart, after 600 ms
    keys_.press(key_a, start_);
    EXPECT_EQ(typed(), std::vector{character_key('a')});
    ASSERT_EQ(keys_.next_repeat(), start_ + 600ms);

    keys_.repeat_until(start_ + 599ms);
    EXPECT_TRUE(typed().empty()) << "before the delay";
    keys_.repeat_until(start_ + 600ms);
    EXPECT_EQ(typed(), std::vector{character_key('a')});
    EXPECT_EQ(keys_.next_repeat(), start_ + 640ms);
    keys_.repeat_until(start_ + 640ms);
    EXPECT_EQ(typed(), std::vector{character_key('a')});

    keys_.release(key_a);
    EXPECT_EQ(keys_.next_repeat(), std::nullopt);
    keys_.repeat_until(start_ + 10s);
    EXPECT_TRUE(typed().empty()) << "after the release";
}

TEST_F(WaylandKeys, LateWakeRepeatsOnceNotABurst)
{
    keys_.set_repeat(25, 600);
    keys_.press(key_a, start_);
    typed();
    // The show was busy for five seconds: one repeat, then the rate again
    // from now, as the PC's typematic would.
    keys_.repeat_until(start_ + 5s);
    EXPECT_EQ(typed(), std::vector{character_key('a')});
    ASSERT_TRUE(keys_.next_repeat().has_value());
    EXPECT_GT(*keys_.next_repeat(), start_ + 5s);
    EXPECT_LE(*keys_.next_repeat(), start_ + 5s + 40ms);
}

TEST_F(WaylandKeys, WhatDoesNotRepeat)
{
    struct Case {
        const char *label;
        int32_t rate;
        std::vector<const char *> modifiers;
        uint32_t key;
        std::vector<Keystroke> expected;
        bool full_screen;
    };
    const std::vector<Case> cases{
        {"repeat turned off (rate 0)", 0, {}, key_a, {character_key('a')}, false},
        {"Shift alone types nothing", 25, {}, key_left_shift, {}, false},
        {"Alt alone types nothing", 25, {}, key_left_alt, {}, false},
        {"Alt+Enter switches full screen", 25, {XKB_MOD_NAME_ALT}, key_enter, {}, true},
    };
    for (const Case &c : cases) {
        keys_.set_repeat(c.rate, 600);
        hold_modifiers(c.modifiers);
        keys_.press(c.key, start_);
        EXPECT_EQ(typed(), c.expected) << c.label;
        EXPECT_EQ(keys_.take_full_screen_request(), c.full_screen) << c.label;
        EXPECT_EQ(keys_.next_repeat(), std::nullopt) << c.label;
        keys_.release(c.key);
        hold_modifiers({});
    }
}

TEST_F(WaylandKeys, ModifierPressedMeanwhileKeepsTheRepeatAnotherKeyTakesIt)
{
    keys_.set_repeat(25, 600);
    keys_.press(key_a, start_);
    keys_.press(key_left_shift, start_ + 100ms);
    EXPECT_EQ(keys_.next_repeat(), start_ + 600ms) << "Shift pressed while A is down";
    keys_.press(key_b, start_ + 200ms);
    EXPECT_EQ(keys_.next_repeat(), start_ + 800ms) << "B pressed while A is down";
    keys_.release(key_a);
    EXPECT_EQ(keys_.next_repeat(), start_ + 800ms) << "A's release leaves B repeating";
}

TEST_F(WaylandKeys, ModifiersComeFromTheCompositor)
{
    hold_modifiers({XKB_MOD_NAME_SHIFT});
    keys_.press(key_a, start_);
    hold_modifiers({XKB_MOD_NAME_CTRL});
    keys_.press(key_b, start_);
    EXPECT_EQ(typed(), (std::vector{character_key('A'), character_key(2)}));
}

TEST_F(WaylandKeys, KeymapWaitsToBeCompiledWithTheModifiersSaidMeanwhile)
{
    // The compositor's keymap and modifiers come before the first picture:
    // the keymap is only compiled once loaded, or when a key needs it, and
    // starts from the modifiers said meanwhile.
    EXPECT_TRUE(keys_.keymap_pending());
    hold_modifiers({XKB_MOD_NAME_SHIFT});
    keys_.load_keymap();
    EXPECT_FALSE(keys_.keymap_pending());
    keys_.press(key_a, start_);
    hold_modifiers({});
    keys_.press(key_a, start_);
    EXPECT_EQ(typed(), (std::vector{character_key('A'), character_key('a')}));
}

TEST_F(WaylandKeys, KeymapThatDoesNotCompileLeavesTheOneBefore)
{
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string garbage = "xkb_keymap { this is not a keymap";
    ASSERT_EQ(write(fd, garbage.c_str(), garbage.size() + 1), static_cast<ssize_t>(garbage.size() + 1));
    keys_.set_keymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(garbage.size() + 1));
    keys_.press(key_a, start_);
    EXPECT_EQ(typed(), std::vector{character_key('a')});
}

TEST_F(WaylandKeys, KeysBeforeTheFirstWaitWaitForIt)
{
    // Typed while the show loads its first picture, before its first wait.
    Keys early;
    send_keymap(early);
    early.press(key_a, start_);
    early.press(key_b, start_);
    pc::KeyBuffer buffer;
    buffer.push(character_key('x'));
    early.deliver_to(buffer);
    std::vector<Keystroke> got;
    while (const std::optional<Keystroke> keystroke = buffer.pop())
        got.push_back(*keystroke);
    EXPECT_EQ(got, (std::vector{character_key('x'), character_key('a'), character_key('b')}));
}

TEST(WaylandKeysWithoutKeymap, KeysBeforeAnyKeymapAreNothing)
{
    pc::KeyBuffer buffer;
    Keys keys;
    keys.deliver_to(buffer);
    keys.press(key_a, Keys::Clock::now());
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(keys.next_repeat(), std::nullopt);
}

} // namespace
