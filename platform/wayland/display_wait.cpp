/*
 * Waits on the compositor's socket and dispatches what arrives, using libwayland's prepare, flush,
 * poll, read and dispatch steps. wait_for_display does one such wait, and round_trip repeats it
 * until the answer to a sync request sets a local flag or the wait fails, is interrupted or runs
 * out of time. A prepared read must end in either a read or a cancel before the function returns.
 */
#include "platform/wayland/display_wait.h"

#include <array>
#include <cerrno>
#include <span>

#include "platform/wayland/proxy.h"

namespace wayland {

namespace {

void on_sync_done(void *data, wl_callback * /*callback*/, uint32_t /*serial*/)
{
    *static_cast<bool *>(data) = true;
}

constexpr wl_callback_listener sync_listener{on_sync_done};

} // namespace

DisplayWait wait_for_display(wl_display *display, const posix::SignalWait &signals, int fd,
                             const timespec *timeout)
{
    DisplayWait result;
    // Events already read come first; reading more is only safe once none
    // is left.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            result.lost = true;
            return result;
        }
    }
    // From here the read is prepared, so leaving without reading has to cancel it.
    short events = POLLIN;
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display);
            result.lost = true;
            return result;
        }
        events |= POLLOUT; // the socket is full: wait until it takes more
    }

    std::array<pollfd, 2> descriptors{{{wl_display_get_fd(display), events, 0}, {fd, POLLIN, 0}}};
    // With a negative fd only the socket is polled; the second entry keeps revents at 0.
    const int ready = signals.poll(std::span(descriptors).first(fd >= 0 ? 2 : 1), timeout);
    // Taken before the calls below can change errno.
    result.interrupted = ready < 0 && errno == EINTR;
    if (ready > 0 && (descriptors[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display) < 0) {
            result.lost = true;
            return result;
        }
    } else {
        // Reached on a timeout, a signal, only fd being ready, or only room to write; in that last
        // case the next call's flush sends the rest.
        wl_display_cancel_read(display);
    }
    result.lost = wl_display_dispatch_pending(display) < 0;
    result.readable = fd >= 0 && ready > 0 && descriptors[1].revents != 0;
    return result;
}

RoundTrip round_trip(wl_display *display, const posix::SignalWait &signals, Deadline deadline)
{
    bool done = false;
    const Proxy<wl_callback> callback(wl_display_sync(display));
    wl_callback_add_listener(callback.get(), &sync_listener, &done);
    while (!done) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= decltype(left)::zero())
            return RoundTrip::late;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        // With 1.5 s left, this is 1 s and 500000000 ns.
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        const DisplayWait waited = wait_for_display(display, signals, -1, &timeout);
        if (waited.lost)
            return RoundTrip::lost;
        // An answer dispatched in the same wait counts before the signal.
        if (waited.interrupted && !done)
            return RoundTrip::interrupted;
    }
    return RoundTrip::done;
}

} // namespace wayland
