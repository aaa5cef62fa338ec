// PC keystrokes from SDL's keyboard events. Characters come from SDL's text
// input, so that the user's keyboard layout holds; keys that type no text
// (Enter, Esc, cursor and function keys, Ctrl+letter, Alt+letter) come from
// the key events, with the codes that DOS gives for them.
#ifndef PLATFORM_SDL_KEYS_H
#define PLATFORM_SDL_KEYS_H

#include <SDL.h>
#include <optional>

#include "platform/pc/key_buffer.h"
#include "platform/pc/keystroke.h"

namespace pc::sdl {

// The keystroke for a key event, or nothing: modifiers alone, keys that a
// PC keyboard lacks, and keys that type a character (that comes as text).
std::optional<Keystroke> keystroke_for_key(const SDL_Keysym &key);

// Turns a stream of SDL keyboard events into keystrokes.
class Keyboard {
public:
    void handle(const SDL_Event &event, KeyBuffer &keys);

private:
    // Alt+letter types its letter as text too; that text is no keystroke.
    bool drop_next_text_ = false;
};

} // namespace pc::sdl

#endif
