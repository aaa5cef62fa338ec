// PC keystrokes from a keyboard that xkbcommon describes: the window
// systems' keymaps (X11's core keyboard, a Wayland compositor's keymap) and
// the state of their modifiers, turned into what DOS's console input gives.
// Keys that DOS knows by code (Enter, Esc, cursor and function keys) get the
// PC's codes; every other key types what the layout says it types, in code
// page 437. Alt+letter goes by the key's place, Alt+Enter is the full-screen
// switch, and dead keys and Compose combine.
#ifndef PLATFORM_XKB_KEYBOARD_H
#define PLATFORM_XKB_KEYBOARD_H

#include <memory>
#include <optional>
#include <string_view>
#include <xkbcommon/xkbcommon.h>

#include "platform/pc/key_buffer.h"
#include "platform/xkb/compose.h"

namespace xkb {

// An xkbcommon context that says nothing on standard error: where a keymap
// cannot be had, the show says so itself, in one line.
struct ContextDeleter {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;
Context quiet_context(xkb_context_flags flags = XKB_CONTEXT_NO_FLAGS);

// What a key press did.
enum class Press {
    nothing,     // a modifier, a lock, a dead key, a key the PC lacks
    keystrokes,  // one or more keystrokes went into the buffer
    full_screen, // Alt+Enter: the window's switch between full screen and not
};

class Keyboard {
public:
    // Who keeps the modifiers' state: the display server, which reports it
    // (X11's XKB state events, Wayland's modifiers event), or the presses
    // and releases given to this keyboard.
    enum class Modifiers { from_server, from_keys };

    // Takes over one reference to each; a new state where `state` is null.
    Keyboard(xkb_context *context, xkb_keymap *keymap, xkb_state *state, Modifiers modifiers);
    // A compositor's keymap, as text; null where it does not compile.
    static std::unique_ptr<Keyboard> from_text(xkb_context *context, std::string_view keymap, Modifiers modifiers);
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;
    ~Keyboard();

    // A key went down (or the server repeats it): its keystrokes go into
    // `keys`. Keycodes are xkbcommon's (evdev codes + 8, as X11's are).
    Press press(xkb_keycode_t key, pc::KeyBuffer &keys);
    void release(xkb_keycode_t key);
    void update_modifiers(xkb_mod_mask_t depressed, xkb_mod_mask_t latched, xkb_mod_mask_t locked,
                          xkb_layout_index_t depressed_layout, xkb_layout_index_t latched_layout,
                          xkb_layout_index_t locked_layout);
    // A keymap that replaces the current one (the user changed layout).
    void replace_keymap(xkb_keymap *keymap, xkb_state *state);

    // Whether holding the key down repeats it: where the client repeats
    // keys itself (Wayland), the keys it should repeat.
    [[nodiscard]] bool repeats(xkb_keycode_t key) const;

private:
    Press keystrokes(xkb_keycode_t key, xkb_keysym_t keysym, pc::KeyBuffer &keys);
    // What the Compose table makes of `keysym`, pushed into `keys`; nothing
    // where the key is no part of a sequence.
    std::optional<Press> compose(xkb_keysym_t keysym, pc::KeyBuffer &keys);
    [[nodiscard]] bool active(const char *modifier) const;

    xkb_context *context_;
    xkb_keymap *keymap_;
    xkb_state *state_;
    Modifiers modifiers_;
    Compose compose_;
};

} // namespace xkb

#endif
