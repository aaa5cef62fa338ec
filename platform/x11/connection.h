// The connection to the X server, and the names (atoms) the window speaks
// to it and to window managers with, asked for all at once. Every wait for
// the server is one that the show's ending signals end: a frozen server
// holds the show no longer than its user wants.
#ifndef PLATFORM_X11_CONNECTION_H
#define PLATFORM_X11_CONNECTION_H

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace x11 {

struct Atoms {
    xcb_atom_t wm_protocols, wm_delete_window, wm_state, net_wm_state, net_wm_state_fullscreen, net_wm_name,
        net_wm_pid, utf8_string, motif_wm_hints, net_supporting_wm_check, net_wm_state_maximized_vert,
        net_wm_state_maximized_horz, net_supported, net_wm_fullscreen_monitors;
};

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <class Type>
using Reply = std::unique_ptr<Type, FreeReply>;

// How long from now until `deadline`, as ppoll takes it (zero once past).
timespec time_until(std::chrono::steady_clock::time_point deadline);

class Connection {
public:
    // The display that DISPLAY names, or nothing with the reason in `error`
    // (no DISPLAY, a server that does not answer within a moment or
    // refuses the show). An ending signal meanwhile ends the show quietly.
    static std::unique_ptr<Connection> open(std::string &error);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    [[nodiscard]] xcb_connection_t *get() const { return connection_; }
    [[nodiscard]] const xcb_screen_t &screen() const { return *screen_; }
    [[nodiscard]] const Atoms &atoms() const { return atoms_; }
    [[nodiscard]] int file_descriptor() const { return xcb_get_file_descriptor(connection_); }
    // The server went away (it ended, or the window was killed).
    [[nodiscard]] bool lost() const { return xcb_connection_has_error(connection_) != 0; }

    // The reply to a request: null where the server answered with an error
    // or went away. Waiting for it, an ending signal ends the show quietly.
    template <class Type, class Cookie>
    [[nodiscard]] Reply<Type> reply(Cookie cookie) const
    {
        return Reply<Type>(static_cast<Type *>(wait_for_reply(cookie.sequence, nullptr)));
    }
    // A round trip: every reply asked for before it is in once it returns,
    // and libraries that wait for them (xkbcommon, libxcb's extension
    // data) find them there.
    void sync() const;

private:
    Connection(xcb_connection_t *connection, const xcb_screen_t *screen);

    // The reply to request `sequence` (null as above), waited for until
    // `deadline` if there is one.
    [[nodiscard]] void *wait_for_reply(unsigned int sequence,
                                       const std::chrono::steady_clock::time_point *deadline) const;

    xcb_connection_t *connection_;
    const xcb_screen_t *screen_;
    Atoms atoms_{};
};

} // namespace x11

#endif
