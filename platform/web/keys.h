// PC keystrokes from the page's key events, as a browser reports them: the
// key's meaning (KeyboardEvent.key: "a", "é", "Enter", "ArrowUp", "Shift")
// and its place (KeyboardEvent.code: "KeyQ", "Digit1"), with the modifiers
// held. Keys that DOS knows by code get the PC's codes, text its code page
// 437 characters, Alt+letter goes by the key's place, Alt+Enter is the
// full-screen switch; modifiers alone, and keys the PC lacks, give nothing.
// A tap or a click on the page is Enter, a phone's one key.
#ifndef PLATFORM_WEB_KEYS_H
#define PLATFORM_WEB_KEYS_H

#include <string_view>

#include "platform/pc/key_buffer.h"

namespace web {

struct KeyEvent {
    std::string_view key;
    std::string_view code;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
};

// What a key press did: `ignored` presses are the browser's to handle.
enum class Press { ignored, keystrokes, full_screen };

class Keys {
public:
    // Where the keystrokes go from now on, those typed until then first.
    void deliver_to(pc::KeyBuffer &buffer);

    Press press(const KeyEvent &event);

    // A tap, or a click of the main button: Enter, but only while the show
    // waits for a key and none is there yet, so that a tap given before a
    // picture is up, or a double tap, passes no picture unseen.
    Press tap();
    // Whether the show waits for a key now.
    void set_waiting(bool waiting) { waiting_ = waiting; }

private:
    [[nodiscard]] pc::KeyBuffer &target() { return buffer_ != nullptr ? *buffer_ : early_; }

    pc::KeyBuffer *buffer_ = nullptr;
    pc::KeyBuffer early_; // keystrokes before there was a buffer to deliver to
    bool waiting_ = false;
};

} // namespace web

#endif
