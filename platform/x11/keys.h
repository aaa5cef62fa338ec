// The X server's keyboard as xkbcommon describes it: the core keyboard's
// keymap and the modifiers' state as XKB reports them, kept up to date when
// the user changes layout, and key presses turned into PC keystrokes.
#ifndef PLATFORM_X11_KEYS_H
#define PLATFORM_X11_KEYS_H

#include <cstdint>
#include <memory>
#include <xcb/xcb.h>

#include "platform/pc/key_buffer.h"
#include "platform/x11/connection.h"
#include "platform/xkb/keyboard.h"

namespace x11 {

class Keys {
public:
    // Nothing where the server lacks XKB or its keymap cannot be read.
    static std::unique_ptr<Keys> open(const Connection &connection);

    // A key press, in the modifiers' state that the server gives with it
    // (`state`, as in a core KeyPress event); the server repeats a key held
    // down as more presses.
    xkb::Press press(xcb_keycode_t key, uint16_t state, pc::KeyBuffer &keys);
    // An event of the XKB extension (the caller knows it by its type):
    // the modifiers changed, or the keymap did.
    [[nodiscard]] bool is_xkb_event(uint8_t response_type) const { return response_type == first_event_; }
    void handle_xkb_event(const xcb_generic_event_t &event);

private:
    Keys(const Connection &connection, xkb::Context context, std::unique_ptr<xkb::Keyboard> keyboard,
         int32_t device, uint8_t first_event);

    const Connection &connection_;
    xkb::Context context_;
    std::unique_ptr<xkb::Keyboard> keyboard_;
    int32_t device_;
    uint8_t first_event_;
};

} // namespace x11

#endif
