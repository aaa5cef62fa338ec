// The user's seat: its keyboard, when it has one, gives the keys; its
// pointer, when it has one, is hidden over the window. A seat may gain and
// lose either at any moment (a keyboard plugged in, a virtual one made).
#ifndef PLATFORM_WAYLAND_SEAT_H
#define PLATFORM_WAYLAND_SEAT_H

#include "platform/wayland/keys.h"
#include "platform/wayland/proxy.h"

namespace wayland {

class Seat {
public:
    explicit Seat(Proxy<wl_seat> seat);
    // The listeners hold its address.
    Seat(Seat &&) = delete;

    [[nodiscard]] Keys &keys() { return keys_; }
    // The pointer hidden over that surface alone (over any, until told):
    // over the decorations that the window draws itself, they show their
    // own.
    void hide_pointer_over(wl_surface *surface) { hidden_over_ = surface; }
    [[nodiscard]] wl_surface *hidden_over() const { return hidden_over_; }

    // For the seat's listener.
    void set_capabilities(uint32_t capabilities);

private:
    // Each goes before those above it: the keyboard and then the pointer
    // before their seat, and the keys, which the keyboard's listener feeds,
    // after them all.
    Keys keys_;
    wl_surface *hidden_over_ = nullptr;
    Proxy<wl_seat> seat_;
    Proxy<wl_pointer> pointer_;
    Proxy<wl_keyboard> keyboard_;
};

} // namespace wayland

#endif
