// PC keystrokes from the bytes that a terminal in raw mode sends, a
// terminal emulator's or the Linux console's: one character per keystroke,
// UTF-8 in code page 437, and the escape sequences of cursor, editing and
// function keys, in xterm's dialect and the console's keymap, as DOS's
// extended codes; the strings that terminals send in reply to queries (OSC,
// DCS, APC, PM) are skipped whole. Escape alone is told from the start of a
// sequence by the time that follows it. Shared by the terminal and the
// console rooms, and compiled with the PC's headers alone.
#ifndef PLATFORM_TTY_KEYS_KEY_DECODER_H
#define PLATFORM_TTY_KEYS_KEY_DECODER_H

#include <chrono>
#include <string>
#include <string_view>

#include "platform/pc/key_buffer.h"

namespace tty_keys {

class KeyDecoder {
public:
    // A sequence that has not gone on within this long after its last byte
    // was keys typed one by one (Escape, then what followed it).
    static constexpr std::chrono::milliseconds sequence_time{50};

    // Bytes as they came from the terminal; whole keystrokes go to `keys`.
    void feed(std::string_view bytes, pc::KeyBuffer &keys);

    // The bytes fed so far end inside what may be an escape sequence or a
    // UTF-8 character.
    [[nodiscard]] bool incomplete() const { return !pending_.empty() || in_long_string_; }

    // Nothing more came within sequence_time: what is pending is taken as
    // keys typed one by one.
    void timeout(pc::KeyBuffer &keys);

private:
    // Takes whole keystrokes off the front of pending_; with `at_end`, also
    // what could still have been the start of a longer one.
    void decode(pc::KeyBuffer &keys, bool at_end);
    // Inside a string too long to keep: drops what came of it; false while
    // its end has not come.
    bool skip_long_string();

    std::string pending_;
    bool in_long_string_ = false;
};

} // namespace tty_keys

#endif
