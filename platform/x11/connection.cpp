#include "platform/x11/connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <xcb/xcbext.h>

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/environment.h"
#include "platform/posix/signal_wait.h"
#include "platform/x11/handshake.h"

namespace x11 {

namespace {

// A server that has not finished its handshake by then does not answer.
constexpr std::chrono::milliseconds handshake_patience{2000};
// The last round trip, which only makes the window go before text mode: a
// server that does not answer it soon is left to notice the connection
// closed.
constexpr std::chrono::milliseconds farewell_patience{1000};

const xcb_screen_t *screen_number(xcb_connection_t *connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screens.rem > 0; --number, xcb_screen_next(&screens))
        if (number == 0)
            return screens.data;
    return nullptr;
}

} // namespace

timespec time_until(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::max<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now()).count(),
        0);
    return {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

std::unique_ptr<Connection> Connection::open(std::string &error)
{
    if (!posix::environment_set("DISPLAY")) {
        error = "pas d'affichage graphique (DISPLAY n'est pas défini)";
        return nullptr;
    }
    const std::string server = std::string("le serveur X ") + std::getenv("DISPLAY");
    Handshake handshake = shake_hands(handshake_patience);
    switch (handshake.outcome) {
    case Handshake::Outcome::silent:
        error = server + " ne répond pas";
        return nullptr;
    case Handshake::Outcome::failed:
        error = handshake.refusal.empty() ? server + " ne répond pas ou refuse la connexion"
                                          : server + " refuse la connexion (" + handshake.refusal + ")";
        return nullptr;
    case Handshake::Outcome::connected:
        break;
    }
    const xcb_screen_t *screen = screen_number(handshake.connection, handshake.screen);
    if (screen == nullptr) {
        xcb_disconnect(handshake.connection);
        error = "l'écran demandé n'existe pas sur ce serveur X";
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(handshake.connection, screen));
}

Connection::Connection(xcb_connection_t *connection, const xcb_screen_t *screen)
    : connection_(connection), screen_(screen)
{
    // All the requests first, then all the replies: one round trip.
    // clang-format off
    constexpr std::array names{
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_NAME", "_NET_WM_PID", "UTF8_STRING", "_MOTIF_WM_HINTS", "_NET_SUPPORTING_WM_CHECK",
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_SUPPORTED",
        "_NET_WM_FULLSCREEN_MONITORS",
    };
    // clang-format on
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto reply = this->reply<xcb_intern_atom_reply_t>(cookies[i]);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    atoms_ = {atoms[0], atoms[1], atoms[2], atoms[3],  atoms[4],  atoms[5],  atoms[6],
              atoms[7], atoms[8], atoms[9], atoms[10], atoms[11], atoms[12], atoms[13]};
}

Connection::~Connection()
{
    // What was asked last (the window destroyed) handled before the show
    // goes on in text mode: xcb_disconnect sends nothing still queued, and
    // the server would otherwise drop the window only when it notices the
    // connection closed, some time after the show has ended. A round trip
    // is the only way to know; on a lost connection it returns at once.
    // Asked to end by a signal, the show waits for no server, which may be
    // frozen: the window goes with the connection.
    if (!posix::end_requested()) {
        const auto deadline = std::chrono::steady_clock::now() + farewell_patience;
        std::free(wait_for_reply(xcb_get_input_focus(connection_).sequence, &deadline));
    }
    xcb_disconnect(connection_);
}

void Connection::sync() const { (void)reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_)); }

void *Connection::wait_for_reply(unsigned int sequence,
                                 const std::chrono::steady_clock::time_point *deadline) const
{
    // xcb_wait_for_reply would block with the ending signals held: the
    // reply is polled for instead, between waits in the PC's own.
    xcb_flush(connection_);
    const posix::SignalWait signals{};
    for (;;) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(connection_, sequence, &reply, &error) != 0) {
            std::free(error);
            return reply;
        }
        std::array<pollfd, 1> descriptor{{{file_descriptor(), POLLIN, 0}}};
        timespec timeout{};
        if (deadline != nullptr)
            timeout = time_until(*deadline);
        const int ready = signals.poll(descriptor, deadline != nullptr ? &timeout : nullptr);
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return nullptr;
        if (deadline == nullptr && posix::end_requested())
            pc::end_show();
    }
}

} // namespace x11
