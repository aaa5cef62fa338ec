#include "platform/x11/presenter.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/render.h>
// xcb's XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_components
#include <xcb/xkb.h>
#undef explicit

#include "platform/x11/monitor.h"

namespace pc::x11 {

namespace {

volatile sig_atomic_t end_requested = 0;

void on_end_signal(int) { end_requested = 1; }

struct EventDeleter {
    void operator()(xcb_generic_event_t *event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventDeleter>;

} // namespace

std::unique_ptr<Presenter> Presenter::open(std::string &error)
{
    std::unique_ptr<Connection> connection = Connection::open(error);
    if (!connection)
        return nullptr;
    // The extensions asked for at once, rather than one round trip each.
    for (xcb_extension_t *extension : {&xcb_render_id, &xcb_randr_id, &xcb_xkb_id})
        xcb_prefetch_extension_data(connection->get(), extension);
    const bool monitors = has_monitors(*connection);
    std::unique_ptr<Presenter> presenter(new Presenter(std::move(connection), monitors));
    presenter->drawing_ = Drawing::open(*presenter->connection_, presenter->window_.id(), error);
    if (!presenter->drawing_)
        return nullptr;
    // Without XKB, no keys: better said now than after the first picture.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(presenter->connection_->get(), &xcb_xkb_id);
    if (xkb == nullptr || xkb->present == 0) {
        error = "le serveur X n'a pas l'extension XKB";
        return nullptr;
    }
    if (monitors) {
        presenter->randr_first_event_ =
            xcb_get_extension_data(presenter->connection_->get(), &xcb_randr_id)->first_event;
        xcb_randr_select_input(presenter->connection_->get(), presenter->window_.id(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    }
    // Mapped now, so that a window manager can take it in while the first
    // picture loads; nothing shows in it before that picture is drawn.
    presenter->window_.map();
    xcb_flush(presenter->connection_->get());
    return presenter;
}

Presenter::Presenter(std::unique_ptr<Connection> connection, bool monitors)
    : signals_({{SIGTERM, on_end_signal}, {SIGINT, on_end_signal}}), broken_pipe_({SIGPIPE}, SIG_IGN),
      connection_(std::move(connection)), window_(*connection_, monitors)
{
    end_requested = 0;
}

Presenter::~Presenter()
{
    keys_.reset();
    drawing_.reset();
}

void Presenter::connection_lost()
{
    std::fputs("diaporama: la connexion au serveur X est perdue\n", stderr);
    std::exit(1);
}

std::optional<Keystroke> Presenter::wait_keystroke(KeyBuffer &keys)
{
    // The screen first, before anything the server has to say is read:
    // what it says can wait a few milliseconds, the picture should not.
    xcb_connection_t *c = connection_->get();
    drawing_->draw(window_.width(), window_.height());
    xcb_flush(c);
    redraw_ = false;
    // The keymap takes several round trips: read once the first picture is
    // on its way. Keys pressed meanwhile wait in the connection.
    if (!keys_) {
        keys_ = Keys::open(*connection_);
        if (!keys_) {
            std::fputs("diaporama: le clavier du serveur X est illisible\n", stderr);
            std::exit(1);
        }
    }
    for (;;) {
        while (Event event{xcb_poll_for_event(c)}) {
            if (!handle(*event, keys))
                return std::nullopt;
        }
        if (connection_->lost())
            connection_lost();
        if (end_requested != 0)
            return std::nullopt;
        if (redraw_) {
            redraw_ = false;
            drawing_->draw(window_.width(), window_.height());
            xcb_flush(c);
            continue; // what came meanwhile, before sleeping
        }
        if (!keys.empty())
            return keys.pop();
        xcb_flush(c);
        std::array<pollfd, 1> connection{{{connection_->file_descriptor(), POLLIN, 0}}};
        signals_.poll(connection, nullptr);
    }
}

bool Presenter::handle(const xcb_generic_event_t &event, KeyBuffer &keys)
{
    const uint8_t type = event.response_type & 0x7F;
    switch (type) {
    case XCB_EXPOSE:
        redraw_ = true;
        return true;
    case XCB_CONFIGURE_NOTIFY:
        if (window_.configured(reinterpret_cast<const xcb_configure_notify_event_t &>(event)))
            redraw_ = true;
        return true;
    case XCB_PROPERTY_NOTIFY:
        if (window_.property_changed(reinterpret_cast<const xcb_property_notify_event_t &>(event)))
            redraw_ = true;
        return true;
    case XCB_MAP_NOTIFY:
        window_.mapped();
        return true;
    case XCB_KEY_PRESS: {
        const auto &press = reinterpret_cast<const xcb_key_press_event_t &>(event);
        if (keys_->press(press.detail, keys) == xkb::Press::full_screen) {
            window_.toggle_full_screen();
            redraw_ = true;
        }
        return true;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto &message = reinterpret_cast<const xcb_client_message_event_t &>(event);
        const Atoms &atoms = connection_->atoms();
        return !(message.type == atoms.wm_protocols && message.format == 32 &&
                 message.data.data32[0] == atoms.wm_delete_window);
    }
    default:
        break;
    }
    if (keys_->is_xkb_event(type))
        keys_->handle_xkb_event(event);
    else if (randr_first_event_ != 0 && type == randr_first_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        window_.monitors_changed();
        redraw_ = true;
    }
    return true;
}

} // namespace pc::x11
