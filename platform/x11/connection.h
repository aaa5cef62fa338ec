// The connection to the X server, and the names (atoms) the window speaks
// to it and to window managers with, asked for all at once.
#ifndef PLATFORM_X11_CONNECTION_H
#define PLATFORM_X11_CONNECTION_H

#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace pc::x11 {

struct Atoms {
    xcb_atom_t wm_protocols, wm_delete_window, wm_state, net_wm_state, net_wm_state_fullscreen,
        net_wm_name, net_wm_pid, utf8_string, motif_wm_hints, net_supporting_wm_check,
        net_wm_state_maximized_vert, net_wm_state_maximized_horz;
};

class Connection {
public:
    // The display that DISPLAY names, or nothing with the reason in `error`
    // (no DISPLAY, a server that does not answer or refuses the show).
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

private:
    Connection(xcb_connection_t *connection, const xcb_screen_t *screen);

    xcb_connection_t *connection_;
    const xcb_screen_t *screen_;
    Atoms atoms_{};
};

} // namespace pc::x11

#endif
