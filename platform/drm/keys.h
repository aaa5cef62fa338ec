// PC keystrokes from the bytes that the Linux console sends in raw mode,
// decoded as the terminal room decodes them: one character per keystroke,
// UTF-8 in code page 437; the console's escape sequences of cursor,
// editing and function keys as DOS's extended codes; Alt with a key as
// Escape and the key. Escape alone is told from the start of a sequence by
// the time that follows it. The console answers no query that the show
// does not make, so none of the strings that other terminals send back is
// looked for.
#ifndef PLATFORM_DRM_KEYS_H
#define PLATFORM_DRM_KEYS_H

#include <chrono>
#include <string>
#include <string_view>

#include "platform/pc/key_buffer.h"

namespace drm {

class KeyDecoder {
public:
    // A sequence that has not gone on within this long after its last byte
    // was keys typed one by one (Escape, then what followed it).
    static constexpr std::chrono::milliseconds sequence_time{50};

    // Bytes as they came from the console; whole keystrokes go to `keys`.
    void feed(std::string_view bytes, pc::KeyBuffer &keys);

    // The bytes fed so far end inside what may be an escape sequence or a
    // UTF-8 character.
    [[nodiscard]] bool incomplete() const { return !pending_.empty(); }

    // Nothing more came within sequence_time: what is pending is taken as
    // keys typed one by one.
    void timeout(pc::KeyBuffer &keys);

private:
    void decode(pc::KeyBuffer &keys, bool at_end);

    std::string pending_;
};

} // namespace drm

#endif
