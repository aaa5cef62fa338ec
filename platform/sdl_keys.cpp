/*
 * Turns SDL keyboard events into the keystrokes a PC program reads, pushed into a key buffer. Key
 * presses become keystrokes only where SDL text cannot carry them: cursor and function keys,
 * Enter, Tab and the like, and Control or Alt combinations. Plain typing arrives in text events
 * instead, whose UTF-8 is converted to code page 437. A flag kept between events links the two
 * paths, so that an Alt combination is not entered a second time as text; events must therefore be
 * handled in the order SDL delivers them.
 */
#include "platform/sdl_keys.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <string>
#include <utility>

namespace pc {

namespace {

struct ExtendedKey {
    SDL_Keycode key;
    uint8_t plain, shifted, control, alt; // 0 where the BIOS gives nothing
};

// Scan codes as the BIOS reports them for each shift state.
constexpr std::array extended_keys{
    ExtendedKey{SDLK_UP, 0x48, 0x48, 0x8D, 0x98},
    ExtendedKey{SDLK_DOWN, 0x50, 0x50, 0x91, 0xA0},
    ExtendedKey{SDLK_LEFT, 0x4B, 0x4B, 0x73, 0x9B},
    ExtendedKey{SDLK_RIGHT, 0x4D, 0x4D, 0x74, 0x9D},
    ExtendedKey{SDLK_HOME, 0x47, 0x47, 0x77, 0x97},
    ExtendedKey{SDLK_END, 0x4F, 0x4F, 0x75, 0x9F},
    ExtendedKey{SDLK_PAGEUP, 0x49, 0x49, 0x84, 0x99},
    ExtendedKey{SDLK_PAGEDOWN, 0x51, 0x51, 0x76, 0xA1},
    ExtendedKey{SDLK_INSERT, 0x52, 0x52, 0x92, 0xA2},
    ExtendedKey{SDLK_DELETE, 0x53, 0x53, 0x93, 0xA3},
    ExtendedKey{SDLK_F1, 0x3B, 0x54, 0x5E, 0x68},
    ExtendedKey{SDLK_F2, 0x3C, 0x55, 0x5F, 0x69},
    ExtendedKey{SDLK_F3, 0x3D, 0x56, 0x60, 0x6A},
    ExtendedKey{SDLK_F4, 0x3E, 0x57, 0x61, 0x6B},
    ExtendedKey{SDLK_F5, 0x3F, 0x58, 0x62, 0x6C},
    ExtendedKey{SDLK_F6, 0x40, 0x59, 0x63, 0x6D},
    ExtendedKey{SDLK_F7, 0x41, 0x5A, 0x64, 0x6E},
    ExtendedKey{SDLK_F8, 0x42, 0x5B, 0x65, 0x6F},
    ExtendedKey{SDLK_F9, 0x43, 0x5C, 0x66, 0x70},
    ExtendedKey{SDLK_F10, 0x44, 0x5D, 0x67, 0x71},
    ExtendedKey{SDLK_F11, 0x85, 0x87, 0x89, 0x8B},
    ExtendedKey{SDLK_F12, 0x86, 0x88, 0x8A, 0x8C},
};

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

// The PC keyboard's scan codes for the letter keys, by their place on the
// keyboard: Alt+letter reports the key, not the character.
constexpr std::array<uint8_t, 26> letter_scan_codes{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Goes by the key's position, not the layout's letter, so the tables are indexed with scancode and
// not sym. SDL numbers A to Z in sequence: Q is index 16, which gives 0x10.
std::optional<Keystroke> alt_key(const SDL_Keysym &key)
{
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return extended_key(letter_scan_codes[key.scancode - SDL_SCANCODE_A]);
    // Alt+1 … Alt+9 are 78h … 80h, Alt+0 is 81h.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0)
        return extended_key(static_cast<uint8_t>(0x78 + (key.scancode - SDL_SCANCODE_1)));
    return std::nullopt;
}

// Maps a keypad key to its cursor key while Num Lock is off, so keypad 8 finds the entry of
// SDLK_UP. With Num Lock on the digit key matches no table entry, and its character comes as text.
SDL_Keycode without_num_lock(const SDL_Keysym &key)
{
    if ((key.mod & KMOD_NUM) != 0)
        return key.sym;
    for (const auto &[keypad, cursor] : keypad_cursor)
        if (key.sym == keypad)
            return cursor;
    return key.sym;
}

} // namespace

// An empty result means that the press itself enters nothing; a character it types comes later as
// text.
std::optional<Keystroke> keystroke_for_key(const SDL_Keysym &key)
{
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool control = (key.mod & KMOD_CTRL) != 0;
    // Only the left Alt is the PC's Alt: the right one is AltGr, which types
    // characters that come as text.
    const bool alt = (key.mod & KMOD_LALT) != 0;
    const SDL_Keycode sym = without_num_lock(key);

    for (const ExtendedKey &extended : extended_keys) {
        if (extended.key != sym)
            continue;
        // One modifier decides, Alt before Control before Shift: Control+Shift+F1 gives 0x5E, the
        // Control code.
        const uint8_t code = alt       ? extended.alt
                             : control ? extended.control
                             : shift   ? extended.shifted
                                       : extended.plain;
        return extended_key(code);
    }

    // Settled before Alt is looked at, so left Alt+Enter still gives 13.
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return character_key(control ? 10 : 13);
    case SDLK_ESCAPE:
        return character_key(27);
    case SDLK_BACKSPACE:
        return character_key(control ? 127 : 8);
    case SDLK_TAB:
        return shift ? extended_key(0x0F) : character_key(9);
    default:
        break;
    }

    // Returns even when alt_key finds nothing, so Control with left Alt never reaches the control
    // characters below.
    if (alt)
        return alt_key(key);
    // Letters count from 1, so Control+C gives 3. Here sym follows the keyboard layout, unlike the
    // Alt codes.
    if (control && sym >= SDLK_a && sym <= SDLK_z)
        return character_key(static_cast<uint8_t>(sym - SDLK_a + 1));
    return std::nullopt;
}

std::vector<uint8_t> pc_characters(std::string_view utf8)
{
    std::vector<uint8_t> characters;
    iconv_t converter = iconv_open("CP437", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter each byte beyond ASCII becomes its own question mark: a two-byte é
        // gives two.
        for (const char c : utf8)
            characters.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<uint8_t>(c) : '?');
        return characters;
    }

    // iconv wants a pointer to non-const input, hence the copy.
    std::string input(utf8);
    char *in = input.data();
    size_t in_left = input.size();
    while (in_left > 0) {
        char out[8];
        char *out_end = out;
        size_t out_left = sizeof out;
        const size_t result = iconv(converter, &in, &in_left, &out_end, &out_left);
        characters.insert(characters.end(), out, out_end);
        // E2BIG only means that out is full, and the next pass goes on from where iconv stopped:
        // 12 ASCII letters take two passes, 8 and then 4.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character that code page 437 lacks, or broken UTF-8: skip
            // the rest of that character.
            characters.push_back('?');
            // iconv leaves in at the start of the character it refused. Dropping at least one byte
            // guarantees progress, and the 10xxxxxx bytes after it go too, so the three bytes of €
            // give a single question mark.
            do {
                ++in;
                --in_left;
            } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    iconv_close(converter);
    return characters;
}

void SdlKeyboard::handle(const SDL_Event &event, KeyBuffer &keys)
{
    if (event.type == SDL_KEYDOWN) {
        const std::optional<Keystroke> keystroke = keystroke_for_key(event.key.keysym);
        // Set anew at each key press, so a flag that no text event used up does not outlive the
        // next press.
        drop_next_text_ = keystroke && (event.key.keysym.mod & KMOD_LALT) != 0;
        if (keystroke)
            keys.push(*keystroke);
    } else if (event.type == SDL_TEXTINPUT) {
        // Reading the flag also clears it: one text event at most is dropped for an Alt keystroke.
        if (std::exchange(drop_next_text_, false))
            return;
        for (const uint8_t character : pc_characters(event.text.text))
            keys.push(character_key(character));
    }
}

} // namespace pc
