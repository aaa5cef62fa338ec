/*
 * Turns SDL keyboard events into PC keystrokes and queues them in a KeyBuffer. A key press gives a
 * keystroke at once if it is in the table or is an Alt or Ctrl combination; other characters wait
 * for the text event. The two kinds of event share one flag, which keeps an Alt combination from
 * counting twice, so events must be handled in the order they came.
 */
#include "platform/sdl/keys.h"

#include <array>
#include <utility>

#include "platform/pc/code_page_437.h"
#include "platform/pc/key_codes.h"

namespace pc::sdl {

namespace {

// The PC's keys that type no character of their own, as SDL names them.
constexpr std::array<std::pair<SDL_Keycode, PcKey>, 27> pc_keys{{
    {SDLK_RETURN, PcKey::enter},
    {SDLK_KP_ENTER, PcKey::enter},
    {SDLK_ESCAPE, PcKey::escape},
    {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_TAB, PcKey::tab},
    {SDLK_UP, PcKey::up},
    {SDLK_DOWN, PcKey::down},
    {SDLK_LEFT, PcKey::left},
    {SDLK_RIGHT, PcKey::right},
    {SDLK_HOME, PcKey::home},
    {SDLK_END, PcKey::end},
    {SDLK_PAGEUP, PcKey::page_up},
    {SDLK_PAGEDOWN, PcKey::page_down},
    {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::del},
    {SDLK_F1, PcKey::f1},
    {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},
    {SDLK_F4, PcKey::f4},
    {SDLK_F5, PcKey::f5},
    {SDLK_F6, PcKey::f6},
    {SDLK_F7, PcKey::f7},
    {SDLK_F8, PcKey::f8},
    {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},
    {SDLK_F11, PcKey::f11},
    {SDLK_F12, PcKey::f12},
}};

// The keypad's second meaning, when Num Lock is off.
constexpr std::array<std::pair<SDL_Keycode, SDL_Keycode>, 10> keypad_cursor{{
    {SDLK_KP_8, SDLK_UP},
    {SDLK_KP_2, SDLK_DOWN},
    {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},
    {SDLK_KP_7, SDLK_HOME},
    {SDLK_KP_1, SDLK_END},
    {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
}};

// Alt+letter reports the key, not the character: its place on the keyboard.
std::optional<Keystroke> alt_key(const SDL_Keysym &key)
{
    // Scancodes name places, not letters: on a French keyboard the key marked A sits at the US Q
    // and gives 'q'.
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return alt_keystroke(static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A)));
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return alt_keystroke(static_cast<char>('1' + (key.scancode - SDL_SCANCODE_1)));
    // SDL numbers 0 after 9, so the range above cannot cover it.
    if (key.scancode == SDL_SCANCODE_0)
        return alt_keystroke('0');
    return std::nullopt;
}

SDL_Keycode without_num_lock(const SDL_Keysym &key)
{
    // With Num Lock on, a keypad digit keeps its own code, which is not in pc_keys, and so arrives
    // as text.
    if ((key.mod & KMOD_NUM) != 0)
        return key.sym;
    for (const auto &[keypad, cursor] : keypad_cursor)
        if (key.sym == keypad)
            return cursor;
    return key.sym;
}

} // namespace

std::optional<Keystroke> keystroke_for_key(const SDL_Keysym &key)
{
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool control = (key.mod & KMOD_CTRL) != 0;
    // Only the left Alt is the PC's Alt: the right one is AltGr, which types
    // characters that come as text.
    const bool alt = (key.mod & KMOD_LALT) != 0;
    const SDL_Keycode sym = without_num_lock(key);

    // Searched before the Alt and Ctrl cases, so that Ctrl+Left or Alt+F1 reaches pc_keystroke
    // with its shifts.
    for (const auto &[sdl_key, pc_key] : pc_keys)
        if (sdl_key == sym)
            return pc_keystroke(pc_key, {shift, control, alt});


    // Returns even when alt_key finds nothing, so Ctrl is ignored while the left Alt is down.
    if (alt)
        return alt_key(key);
    // Ctrl+A to Ctrl+Z give 1 to 26: for C, 'c' - 'a' + 1 = 3. Unlike Alt, this follows the user's
    // layout.
    if (control && sym >= SDLK_a && sym <= SDLK_z)
        return character_key(static_cast<uint8_t>(sym - SDLK_a + 1));
    return std::nullopt;
}

void Keyboard::handle(const SDL_Event &event, KeyBuffer &keys)
{
    if (event.type == SDL_KEYDOWN) {
        const std::optional<Keystroke> keystroke = keystroke_for_key(event.key.keysym);
        // Set afresh on each key press, so a flag left by an Alt key that produced no text cannot
        // swallow the next key's character.
        drop_next_text_ = keystroke && (event.key.keysym.mod & KMOD_LALT) != 0;
        if (keystroke)
            keys.push(*keystroke);
    } else if (event.type == SDL_TEXTINPUT) {
        if (std::exchange(drop_next_text_, false))
            return;
        // One text event may carry several characters, and each becomes its own keystroke.
        for (const uint8_t character : cp437_from_utf8(event.text.text))
            keys.push(character_key(character));
    }
}

} // namespace pc::sdl
