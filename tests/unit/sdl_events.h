// Keyboard events as SDL delivers them to the window, built by hand.
#ifndef TESTS_UNIT_SDL_EVENTS_H
#define TESTS_UNIT_SDL_EVENTS_H

#include <SDL.h>
#include <cstring>

// The key's place on a US keyboard, for the letters and digits.
inline SDL_Scancode us_place(SDL_Keycode sym)
{
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (sym - SDLK_a));
    if (sym >= SDLK_1 && sym <= SDLK_9)
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (sym - SDLK_1));
    if (sym == SDLK_0)
        return SDL_SCANCODE_0;
    return SDL_SCANCODE_UNKNOWN;
}

inline SDL_Keysym key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN)
{
    SDL_Keysym keysym{};
    keysym.sym = sym;
    keysym.mod = mod;
    keysym.scancode = scancode == SDL_SCANCODE_UNKNOWN ? us_place(sym) : scancode;
    return keysym;
}

inline SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym = key(sym, mod);
    return event;
}

inline SDL_Event text(const char *utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

#endif
