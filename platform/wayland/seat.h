// The user's seat: its keyboard, when it has one, gives the keys; its
// pointer, when it has one, is hidden over the window. A seat may gain and
// lose either at any moment (a keyboard plugged in, a virtual one made).
#ifndef PLATFORM_WAYLAND_SEAT_H
#define PLATFORM_WAYLAND_SEAT_H

#include <wayland-client.h>

#include "platform/wayland/keys.h"

namespace pc::wayland {

class Seat {
public:
    explicit Seat(wl_seat *seat);
    Seat(const Seat &) = delete;
    Seat &operator=(const Seat &) = delete;
    ~Seat();

    [[nodiscard]] Keys &keys() { return keys_; }

    // For the seat's listener.
    void set_capabilities(uint32_t capabilities);

private:
    wl_seat *seat_;
    wl_keyboard *keyboard_ = nullptr;
    wl_pointer *pointer_ = nullptr;
    Keys keys_;
};

} // namespace pc::wayland

#endif
