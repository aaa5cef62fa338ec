// The signals that ask the show to end: SIGTERM, SIGINT (from kill; Ctrl-C
// is a character on this PC) and SIGHUP. From the first graphics mode on,
// the PC notes them and holds them back everywhere but inside a wait
// (pc::SignalWait::poll), for the rest of the process: however many come,
// and whenever, they are only a request that the next wait sees, and the
// show ends quietly from there, in text mode, with status 0. A signal that
// the show was started with ignored (nohup, a job started with &) stays
// ignored.
#ifndef PLATFORM_POSIX_ENDING_SIGNALS_H
#define PLATFORM_POSIX_ENDING_SIGNALS_H

#include <array>
#include <csignal>

namespace posix {

inline constexpr std::array<int, 3> ending_signals{SIGTERM, SIGINT, SIGHUP};

// Installs the handler and holds the signals; once is enough, later calls
// do nothing.
void hold_ending_signals();

// One of them came, or is held back waiting to be let through.
[[nodiscard]] bool end_requested();

} // namespace posix

#endif
