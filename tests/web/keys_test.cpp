// The page's key events as DOS keystrokes: the codes from the PC's table,
// text in code page 437, Alt+letter by the key's place, Alt+Enter the
// full-screen switch, and the keys that are the browser's.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/keystroke.h"
#include "platform/web/keys.h"

namespace {

using pc::character_key;
using pc::extended_key;
using pc::Keystroke;
using web::KeyEvent;
using web::Press;

// What one key event comes to: the answer of press, and the keystrokes it left in the buffer.
struct Typed {
    Press press;
    std::vector<Keystroke> keystrokes;
};

// Every event gets its own Keys and buffer, so no row of the table can affect another. The buffer
// is attached before the press, and is drained after it until pop returns nothing.
Typed type(const KeyEvent &event)
{
    web::Keys keys;
    pc::KeyBuffer buffer;
    keys.deliver_to(buffer);
    Typed typed{keys.press(event), {}};
    while (const auto keystroke = buffer.pop())
        typed.keystrokes.push_back(*keystroke);
    return typed;
}

// The flags stand in the order shift, control, alt, meta, so a row with two falses and a true
// holds Alt alone.
KeyEvent with(const char *key, const char *code, bool shift = false, bool control = false, bool alt = false,
              bool meta = false)
{
    return {key, code, shift, control, alt, meta};
}

TEST(WebKeys, EachKeyAsDosGivesIt)
{
    // Some rows give a key and a code that disagree, to show which one counts. The key & on Digit1
    // with Alt gives 78h, by its place, and ArrowLeft on Numpad4 gives Left, by its name. Control
    // and Alt together with € are taken as AltGr and give text, not a control code or an extended
    // key.
    const std::pair<KeyEvent, Typed> cases[] = {
        {with("a", "KeyA"), {Press::keystrokes, {character_key('a')}}},
        {with("A", "KeyA", true), {Press::keystrokes, {character_key('A')}}},
        {with(" ", "Space"), {Press::keystrokes, {character_key(' ')}}},
        {with("é", "Digit2"), {Press::keystrokes, {character_key(0x82)}}},
        {with("€", "KeyE", false, true, true), {Press::keystrokes, {character_key('?')}}}, // AltGr as Ctrl+Alt
        {with("Enter", "Enter"), {Press::keystrokes, {character_key(13)}}},
        {with("Enter", "NumpadEnter", false, true), {Press::keystrokes, {character_key(10)}}},
        {with("Escape", "Escape"), {Press::keystrokes, {character_key(27)}}},
        {with("Tab", "Tab", true), {Press::keystrokes, {extended_key(0x0F)}}},
        {with("ArrowUp", "ArrowUp"), {Press::keystrokes, {extended_key(0x48)}}},
        {with("ArrowLeft", "Numpad4"), {Press::keystrokes, {extended_key(0x4B)}}},
        {with("Delete", "Delete", false, true), {Press::keystrokes, {extended_key(0x93)}}},
        {with("F1", "F1"), {Press::keystrokes, {extended_key(0x3B)}}},
        {with("F12", "F12", true), {Press::keystrokes, {extended_key(0x88)}}},
        {with("F4", "F4", false, false, true), {Press::keystrokes, {extended_key(0x6B)}}},
        // Alt+letter by the key's place: Q on an AZERTY keyboard's A key.
        {with("q", "KeyA", false, false, true), {Press::keystrokes, {extended_key(0x1E)}}},
        {with("x", "KeyX", false, false, true), {Press::keystrokes, {extended_key(0x2D)}}},
        {with("&", "Digit1", false, false, true), {Press::keystrokes, {extended_key(0x78)}}},
        {with("0", "Digit0", false, false, true), {Press::keystrokes, {extended_key(0x81)}}},
        {with(",", "Comma", false, false, true), {Press::ignored, {}}},
        // Ctrl+letter by the layout's letter.
        {with("c", "KeyC", false, true), {Press::keystrokes, {character_key(3)}}},
        {with("Z", "KeyZ", true, true), {Press::keystrokes, {character_key(26)}}},
        {with("Enter", "Enter", false, false, true), {Press::full_screen, {}}},
        // Modifiers alone, dead keys, keys the PC lacks, the system key's
        // chords: the browser's.
        {with("Shift", "ShiftLeft", true), {Press::ignored, {}}},
        {with("Control", "ControlLeft", false, true), {Press::ignored, {}}},
        {with("Alt", "AltLeft", false, false, true), {Press::ignored, {}}},
        {with("AltGraph", "AltRight"), {Press::ignored, {}}},
        {with("Meta", "MetaLeft", false, false, false, true), {Press::ignored, {}}},
        {with("CapsLock", "CapsLock"), {Press::ignored, {}}},
        {with("Dead", "BracketLeft"), {Press::ignored, {}}},
        {with("Unidentified", ""), {Press::ignored, {}}},
        {with("PrintScreen", "PrintScreen"), {Press::ignored, {}}},
        {with("a", "KeyA", false, false, false, true), {Press::ignored, {}}},
        {with("", ""), {Press::ignored, {}}},
    };
    // Both halves are compared: an ignored event must also leave the buffer empty, and so must the
    // full-screen switch.
    for (const auto &[event, expected] : cases) {
        const Typed typed = type(event);
        EXPECT_EQ(typed.press, expected.press) << event.key << " " << event.code;
        EXPECT_EQ(typed.keystrokes, expected.keystrokes) << event.key << " " << event.code;
    }
}

// Keys holds what is pressed while it has no buffer. deliver_to then passes on the a and the Up,
// and the b pressed afterwards goes in behind them, so the order of typing is kept.
TEST(WebKeys, KeysTypedBeforeTheFirstWaitComeFirst)
{
    web::Keys keys;
    keys.press(with("a", "KeyA"));
    keys.press(with("ArrowUp", "ArrowUp"));
    pc::KeyBuffer buffer;
    keys.deliver_to(buffer);
    keys.press(with("b", "KeyB"));
    std::vector<Keystroke> got;
    while (const auto keystroke = buffer.pop())
        got.push_back(*keystroke);
    EXPECT_EQ(got, (std::vector<Keystroke>{character_key('a'), extended_key(0x48), character_key('b')}));
}

TEST(WebKeys, FifteenTypedAhead)
{
    web::Keys keys;
    pc::KeyBuffer buffer;
    keys.deliver_to(buffer);
    // Twenty letters, a to t, with nothing taken out in between, which is more than the buffer
    // holds.
    for (char c = 'a'; c < 'a' + 20; ++c) {
        // The key's text must be a string ended by a NUL, so the single letter is put in an array
        // of two.
        const char key[2] = {c, '\0'};
        keys.press(with(key, ""));
    }
    std::vector<Keystroke> got;
    while (const auto keystroke = buffer.pop())
        got.push_back(*keystroke);
    // A full buffer keeps the oldest keystrokes and drops the new ones: o is the 15th letter, and
    // p to t are lost.
    ASSERT_EQ(got.size(), pc::KeyBuffer::capacity);
    EXPECT_EQ(got.front(), character_key('a'));
    EXPECT_EQ(got.back(), character_key('o'));
}

// A tap stands for Enter, but only if the show is waiting and no keystroke is there for it to take
// already.
TEST(WebKeys, TapIsEnterOnlyWhileTheShowWaitsForAKey)
{
    struct Case {
        const char *when;
        bool waiting;
        bool key_pending;
        Press press;
        std::vector<Keystroke> keystrokes;
    };
    // In the third case the show waits but an a is still in the buffer: the tap is ignored, and
    // the a comes out alone with no Enter, 13, behind it.
    const Case cases[] = {
        {"waiting", true, false, Press::keystrokes, {character_key(13)}},
        {"not waiting", false, false, Press::ignored, {}},
        {"a key already there", true, true, Press::ignored, {character_key('a')}},
    };
    for (const Case &c : cases) {
        web::Keys keys;
        pc::KeyBuffer buffer;
        keys.deliver_to(buffer);
        // The waiting state and the pending key are both set up before the tap, since tap decides
        // by them at the moment it is called.
        keys.set_waiting(c.waiting);
        if (c.key_pending)
            keys.press(with("a", "KeyA"));
        EXPECT_EQ(keys.tap(), c.press) << c.when;
        std::vector<Keystroke> got;
        while (const auto keystroke = buffer.pop())
            got.push_back(*keystroke);
        EXPECT_EQ(got, c.keystrokes) << c.when;
    }
}

} // namespace
