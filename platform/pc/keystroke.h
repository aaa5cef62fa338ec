// One keystroke as the BIOS keeps it: a character, or 0 and a scan code
// for an extended key (cursor keys, function keys, Alt+letter).
#ifndef PLATFORM_PC_KEYSTROKE_H
#define PLATFORM_PC_KEYSTROKE_H

#include <cstdint>

namespace pc {

struct Keystroke {
    uint8_t character;
    uint8_t scan_code;

    bool operator==(const Keystroke &) const = default;
};

constexpr Keystroke character_key(uint8_t character) { return {character, 0}; }
constexpr Keystroke extended_key(uint8_t scan_code) { return {0, scan_code}; }

} // namespace pc

#endif
