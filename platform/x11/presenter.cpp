#include "platform/x11/presenter.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>
#include <xcb/randr.h>
#include <xcb/render.h>
// xcb's XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_components
#include <xcb/xkb.h>
#undef explicit

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/x11/monitor.h"

namespace x11 {

namespace {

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
    // Their replies in before libxcb waits for them its own way.
    connection->sync();
    const std::optional<Visual> visual = Drawing::choose_visual(*connection, error);
    if (!visual)
        return nullptr;
    const bool monitors = has_monitors(*connection);
    std::unique_ptr<Presenter> presenter(new Presenter(std::move(connection), monitors, *visual));
    presenter->drawing_ = Drawing::open(*presenter->connection_, presenter->window_.id(), *visual, error);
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

Presenter::Presenter(std::unique_ptr<Connection> connection, bool monitors, const Visual &visual)
    : connection_(std::move(connection)), window_(*connection_, monitors, visual)
{
}

void Presenter::draw()
{
    drawing_->draw(window_.width(), window_.height());
    xcb_flush(connection_->get());
    redraw_ = false;
}

bool Presenter::read_events(pc::KeyBuffer *keys)
{
    // Until every request is out and nothing is left to read: writing its
    // requests, and waiting for the replies to the placement check's, xcb
    // reads what the server has sent meanwhile into a queue of its own,
    // which the sleep on the connection would not see. A key typed just
    // then would wait there until the server had something else to say.
    xcb_connection_t *c = connection_->get();
    do {
        for (;;) {
            xcb_flush(c);
            const Event event{xcb_poll_for_event(c)};
            if (!event)
                break;
            if (!handle(*event, keys))
                return false;
        }
    } while (window_.check_placement());
    if (connection_->lost())
        pc::fail_show("la connexion au serveur X est perdue");
    return !posix::end_requested();
}

bool Presenter::sleep(int fd)
{
    std::array<pollfd, 2> descriptors{{{connection_->file_descriptor(), POLLIN, 0}, {fd, POLLIN, 0}}};
    const std::size_t count = fd >= 0 ? 2 : 1;
    timespec timeout{};
    if (window_.placement_check())
        timeout = time_until(*window_.placement_check());
    if (signals_.poll(std::span(descriptors).first(count), window_.placement_check() ? &timeout : nullptr) <= 0)
        return false;
    return fd >= 0 && descriptors[1].revents != 0;
}

std::optional<pc::Keystroke> Presenter::wait_keystroke(pc::KeyBuffer &keys)
{
    // The screen first, before anything the server has to say is read:
    // what it says can wait a few milliseconds, the picture should not.
    draw();
    // The keymap takes several round trips: read once the first picture is
    // on its way. Keys pressed meanwhile wait in the connection.
    if (!keys_) {
        // xkbcommon waits for its replies its own way, with the ending
        // signals held: the server is known to answer first.
        connection_->sync();
        keys_ = Keys::open(*connection_);
        if (!keys_)
            pc::fail_show("le clavier du serveur X est illisible");
    }
    for (const xcb_key_press_event_t &press : std::exchange(early_presses_, {}))
        if (!handle(reinterpret_cast<const xcb_generic_event_t &>(press), &keys))
            return std::nullopt;
    for (;;) {
        if (!read_events(&keys))
            return std::nullopt;
        if (redraw_) {
            draw();
            continue; // what came meanwhile, before sleeping
        }
        if (!keys.empty())
            return keys.pop();
        sleep(-1);
    }
}

bool Presenter::wait_readable(int fd)
{
    for (;;) {
        if (!read_events(nullptr))
            return false;
        if (redraw_) {
            draw();
            continue;
        }
        if (sleep(fd))
            return true;
    }
}

bool Presenter::handle(const xcb_generic_event_t &event, pc::KeyBuffer *keys)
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
        if (keys == nullptr || !keys_) {
            early_presses_.push_back(press);
            return true;
        }
        if (keys_->press(press.detail, press.state, *keys) == xkb::Press::full_screen) {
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
    if (keys_ && keys_->is_xkb_event(type))
        keys_->handle_xkb_event(event);
    else if (randr_first_event_ != 0 && type == randr_first_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        window_.monitors_changed();
        redraw_ = true;
    }
    return true;
}

} // namespace x11
