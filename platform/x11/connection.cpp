#include "platform/x11/connection.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/pc/environment.h"

namespace pc::x11 {

namespace {

const xcb_screen_t *screen_number(xcb_connection_t *connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screens.rem > 0; --number, xcb_screen_next(&screens))
        if (number == 0)
            return screens.data;
    return nullptr;
}

} // namespace

std::unique_ptr<Connection> Connection::open(std::string &error)
{
    if (!environment_set("DISPLAY")) {
        error = "pas d'affichage graphique (DISPLAY n'est pas défini)";
        return nullptr;
    }
    int number = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        error = std::string("le serveur X ") + std::getenv("DISPLAY") + " ne répond pas ou refuse la connexion";
        return nullptr;
    }
    const xcb_screen_t *screen = screen_number(connection, number);
    if (screen == nullptr) {
        xcb_disconnect(connection);
        error = "l'écran demandé n'existe pas sur ce serveur X";
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(connection, screen));
}

Connection::Connection(xcb_connection_t *connection, const xcb_screen_t *screen)
    : connection_(connection), screen_(screen)
{
    // All the requests first, then all the replies: one round trip.
    constexpr std::array names{
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_NAME", "_NET_WM_PID", "UTF8_STRING", "_MOTIF_WM_HINTS", "_NET_SUPPORTING_WM_CHECK",
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
    };
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
        atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    atoms_ = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5],
              atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11]};
}

Connection::~Connection()
{
    // What was asked last (the window destroyed) handled before the show
    // goes on in text mode: xcb_disconnect sends nothing still queued, and
    // the server would otherwise drop the window only when it notices the
    // connection closed, some time after the show has ended. A round trip
    // is the only way to know; on a lost connection it returns at once.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    xcb_disconnect(connection_);
}

} // namespace pc::x11
