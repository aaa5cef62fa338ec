#include "platform/wayland/presenter.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>
#include <string>

#include "platform/pc/ending_signals.h"
#include "platform/pc/video_mode.h"
#include "platform/wayland/seat.h"

namespace pc::wayland {

namespace {

Keys *seat_keys(const Connection &connection)
{
    Seat *seat = connection.seat();
    return seat != nullptr ? &seat->keys() : nullptr;
}

} // namespace

std::unique_ptr<Presenter> Presenter::open(std::string &error)
{
    std::unique_ptr<Connection> connection = Connection::open(error);
    if (!connection)
        return nullptr;
    return std::unique_ptr<Presenter>(new Presenter(std::move(connection)));
}

Presenter::Presenter(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), window_(std::make_unique<Window>(*connection_))
{
    wl_display_flush(connection_->display());
}

Presenter::~Presenter()
{
    window_.reset();
    // The window gone from the compositor before the show goes on in text
    // mode, as on X11: only a round trip tells; on a lost connection it
    // returns at once.
    wl_display_roundtrip(connection_->display());
}

std::optional<Keystroke> Presenter::wait_keystroke(KeyBuffer &keys)
{
    // The screen as it is now; before the compositor has said the window's
    // size, as soon as it does.
    window_->present();
    for (;;) {
        if (ended())
            return std::nullopt;
        Keys *seat = seat_keys(*connection_);
        if (seat != nullptr) {
            seat->deliver_to(keys);
            if (seat->take_full_screen_request())
                window_->toggle_full_screen();
        }
        if (window_->needs_frame())
            window_->present();
        if (!keys.empty())
            return keys.pop();
        wait_for_events();
        if (Keys *held = seat_keys(*connection_))
            held->repeat_until(Keys::Clock::now());
    }
}

bool Presenter::wait_readable(int fd)
{
    for (;;) {
        if (ended())
            return false;
        if (wait_for_events(fd))
            return true;
    }
}

bool Presenter::ended() const { return pc::end_requested() || window_->closed(); }

bool Presenter::wait_for_events(int fd)
{
    wl_display *display = connection_->display();
    // Events already read come first; reading more is only safe once none
    // is left.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            connection_lost();
    }
    short events = POLLIN;
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display);
            connection_lost();
        }
        events |= POLLOUT; // the socket is full: wait until it takes more
    }

    timespec timeout{};
    const timespec *until = nullptr;
    const Keys *keys = seat_keys(*connection_);
    if (const auto repeat = keys != nullptr ? keys->next_repeat() : std::nullopt) {
        const auto left = std::max(Keys::Clock::duration::zero(), *repeat - Keys::Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count());
        until = &timeout;
    }

    std::array<pollfd, 2> descriptors{{{wl_display_get_fd(display), events, 0}, {fd, POLLIN, 0}}};
    const int ready = signals_.poll(std::span(descriptors).first(fd >= 0 ? 2 : 1), until);
    if (ready > 0 && (descriptors[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display) < 0)
            connection_lost();
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0)
        connection_lost();
    return fd >= 0 && ready > 0 && descriptors[1].revents != 0;
}

void Presenter::connection_lost()
{
    const int error = wl_display_get_error(connection_->display());
    fail_show(std::string("connexion au compositeur Wayland perdue (") + std::strerror(error != 0 ? error : EPIPE) +
              ")");
}

} // namespace pc::wayland
