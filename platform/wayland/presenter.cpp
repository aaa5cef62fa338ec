#include "platform/wayland/presenter.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/wayland/display_wait.h"
#include "platform/wayland/seat.h"

namespace wayland {

namespace {

Keys *seat_keys(const Connection &connection)
{
    Seat *seat = connection.seat();
    return seat != nullptr ? &seat->keys() : nullptr;
}

// How long the compositor says nothing after the first picture before the
// keymap is compiled: longer than it takes to answer that picture.
constexpr auto keymap_quiet_time = std::chrono::milliseconds(20);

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
    // returns at once. A compositor that does not answer (frozen), or
    // another ending signal, does not hold the show back longer; asked to
    // end by a signal, the show waits for no compositor at all, and the
    // window goes with the connection.
    if (!posix::end_requested())
        round_trip(connection_->display(), signals_, std::chrono::steady_clock::now() + answer_patience);
}

std::optional<pc::Keystroke> Presenter::wait_keystroke(pc::KeyBuffer &keys)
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

bool Presenter::ended() const { return posix::end_requested() || window_->closed(); }

bool Presenter::wait_for_events(int fd)
{
    timespec timeout{};
    const timespec *until = nullptr;
    const Keys *keys = seat_keys(*connection_);
    std::optional<Keys::Clock::time_point> wake = keys != nullptr ? keys->next_repeat() : std::nullopt;
    // The keymap, which the first picture does not wait for, nor the
    // configure that makes it full screen: compiled once the compositor
    // has said nothing for a moment after that picture.
    std::optional<Keys::Clock::time_point> keymap_due;
    if (keys != nullptr && keys->keymap_pending() && window_->shown()) {
        keymap_due = Keys::Clock::now() + keymap_quiet_time;
        wake = wake ? std::min(*wake, *keymap_due) : *keymap_due;
    }
    // A frame held back while the compositor may say the window's output.
    if (const auto frame = window_->wake_time())
        wake = wake ? std::min(*wake, *frame) : *frame;
    if (wake) {
        const auto left = std::max(Keys::Clock::duration::zero(), *wake - Keys::Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count());
        until = &timeout;
    }
    const DisplayWait waited = wait_for_display(connection_->display(), signals_, fd, until);
    if (waited.lost)
        connection_lost();
    if (Keys *held = seat_keys(*connection_); held != nullptr && keymap_due && Keys::Clock::now() >= *keymap_due)
        held->load_keymap();
    return waited.readable;
}

void Presenter::connection_lost()
{
    const int error = wl_display_get_error(connection_->display());
    pc::fail_show(with_library_message(std::string("connexion au compositeur Wayland perdue (") +
                                       std::strerror(error != 0 ? error : EPIPE) + ")"));
}

} // namespace wayland
