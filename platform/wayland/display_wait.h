// Waiting on the compositor's socket in the PC's signal-aware wait
// (pc::SignalWait::poll), so that the ending signals reach every wait of
// the Wayland window, and a round trip bounded in time built on it: no
// call of libwayland that blocks (wl_display_roundtrip, wl_display_dispatch)
// is made.
#ifndef PLATFORM_WAYLAND_DISPLAY_WAIT_H
#define PLATFORM_WAYLAND_DISPLAY_WAIT_H

#include <chrono>
#include <ctime>
#include <wayland-client.h>

#include "platform/posix/signal_wait.h"

namespace wayland {

struct DisplayWait {
    bool lost = false;        // the connection failed: wl_display_get_error tells
    bool interrupted = false; // a signal came (posix::end_requested() tells if it asks to end)
    bool readable = false;    // the other descriptor can be read
};

// Dispatches the events already read, sends what is queued, then waits
// until the compositor says something, `fd` (if not negative) can be read,
// a signal comes or `timeout` (if any) passes, and dispatches what came.
DisplayWait wait_for_display(wl_display *display, const posix::SignalWait &signals, int fd,
                             const timespec *timeout);

enum class RoundTrip {
    done,        // the compositor has answered everything sent before
    lost,        // the connection failed
    late,        // no answer by the deadline
    interrupted, // a signal came first
};

using Deadline = std::chrono::steady_clock::time_point;

// What wl_display_roundtrip does, within `deadline`.
RoundTrip round_trip(wl_display *display, const posix::SignalWait &signals, Deadline deadline);

} // namespace wayland

#endif
