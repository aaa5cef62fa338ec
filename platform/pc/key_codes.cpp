#include "platform/pc/key_codes.h"

#include <array>
#include <cstddef>

namespace pc {

namespace {

struct Codes {
    Keystroke plain, shifted, control, alt;
};

constexpr Keystroke character(uint8_t c) { return character_key(c); }
constexpr Keystroke extended(uint8_t scan_code) { return extended_key(scan_code); }

// The extended keys' codes in the four shift states, as the BIOS gives them.
constexpr Codes extended_codes(uint8_t plain, uint8_t shifted, uint8_t control, uint8_t alt)
{
    return {extended(plain), extended(shifted), extended(control), extended(alt)};
}

// In the order of PcKey. Alt+Enter is the window's full-screen switch and
// no keystroke; Alt with Esc, Backspace or Tab gives what the key alone gives.
// clang-format off
constexpr std::array<Codes, 26> key_codes{{
    {character(13), character(13), character(10), character(13)},  // Enter
    {character(27), character(27), character(27), character(27)},  // Esc
    {character(8), character(8), character(127), character(8)},    // Backspace
    {character(9), extended(0x0F), character(9), character(9)},     // Tab
    extended_codes(0x48, 0x48, 0x8D, 0x98), // up
    extended_codes(0x50, 0x50, 0x91, 0xA0), // down
    extended_codes(0x4B, 0x4B, 0x73, 0x9B), // left
    extended_codes(0x4D, 0x4D, 0x74, 0x9D), // right
    extended_codes(0x47, 0x47, 0x77, 0x97), // home
    extended_codes(0x4F, 0x4F, 0x75, 0x9F), // end
    extended_codes(0x49, 0x49, 0x84, 0x99), // page up
    extended_codes(0x51, 0x51, 0x76, 0xA1), // page down
    extended_codes(0x52, 0x52, 0x92, 0xA2), // insert
    extended_codes(0x53, 0x53, 0x93, 0xA3), // delete
    extended_codes(0x3B, 0x54, 0x5E, 0x68), // F1
    extended_codes(0x3C, 0x55, 0x5F, 0x69),
    extended_codes(0x3D, 0x56, 0x60, 0x6A),
    extended_codes(0x3E, 0x57, 0x61, 0x6B),
    extended_codes(0x3F, 0x58, 0x62, 0x6C),
    extended_codes(0x40, 0x59, 0x63, 0x6D),
    extended_codes(0x41, 0x5A, 0x64, 0x6E),
    extended_codes(0x42, 0x5B, 0x65, 0x6F),
    extended_codes(0x43, 0x5C, 0x66, 0x70),
    extended_codes(0x44, 0x5D, 0x67, 0x71), // F10
    extended_codes(0x85, 0x87, 0x89, 0x8B), // F11
    extended_codes(0x86, 0x88, 0x8A, 0x8C), // F12
}};
// clang-format on

// The PC keyboard's scan codes for the letter keys, a to z.
constexpr std::array<uint8_t, 26> letter_scan_codes{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

} // namespace

Keystroke pc_keystroke(PcKey key, Shifts shifts)
{
    const Codes &codes = key_codes[static_cast<std::size_t>(key)];
    if (shifts.alt)
        return codes.alt;
    if (shifts.control)
        return codes.control;
    if (shifts.shift)
        return codes.shifted;
    return codes.plain;
}

std::optional<Keystroke> alt_keystroke(char key)
{
    if (key >= 'a' && key <= 'z')
        return extended_key(letter_scan_codes[static_cast<std::size_t>(key - 'a')]);
    // Alt+1 … Alt+9 are 78h … 80h, Alt+0 is 81h.
    if (key >= '1' && key <= '9')
        return extended_key(static_cast<uint8_t>(0x78 + (key - '1')));
    if (key == '0')
        return extended_key(0x81);
    return std::nullopt;
}

} // namespace pc
