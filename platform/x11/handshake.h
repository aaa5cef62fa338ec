// Connecting to the X server that DISPLAY names, within a deadline and
// with the ending signals heard meanwhile. xcb_connect blocks until the
// server has answered its handshake, for ever where the server is frozen
// or a socket accepts and says nothing, with no way to cut it short: it
// runs on a thread of its own while the show waits in the PC's
// signal-aware wait, and is left behind where it takes too long. libxcb
// also writes the reason a server gives for refusing the show to standard
// error itself: that is caught, for the show to say in its own words.
#ifndef PLATFORM_X11_HANDSHAKE_H
#define PLATFORM_X11_HANDSHAKE_H

#include <chrono>
#include <string>
#include <xcb/xcb.h>

namespace x11 {

struct Handshake {
    enum class Outcome { connected, failed, silent };
    Outcome outcome;
    // When connected: the connection and the number of the screen that
    // DISPLAY names.
    xcb_connection_t *connection = nullptr;
    int screen = 0;
    // When failed: the server's own reason, on one line, if it gave one.
    std::string refusal;
};

// An ending signal that comes meanwhile ends the show there, quietly.
Handshake shake_hands(std::chrono::milliseconds patience);

} // namespace x11

#endif
