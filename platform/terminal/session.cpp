#include "platform/terminal/session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/ending_signals.h"

namespace terminal {

namespace {

constexpr std::string_view enter_sequence = "\033[?1049h\033[?25l\033[2J";
constexpr std::string_view leave_sequence = "\033[0m\033[2J\033[?25h\033[?1049l";

// What a signal handler needs to give the terminal back: plain data, set
// before any handler can run.
struct Saved {
    termios modes{};
    int input = -1;
    int output = -1;
    volatile sig_atomic_t active = 0;
};
Saved saved;

// The signals whose default ends the process and that the show does not
// handle otherwise: crashes, and those that other programs send (timers,
// broken pipes, limits, user signals). The real-time signals are the same.
constexpr std::array fatal_signals{SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,  SIGQUIT,   SIGTRAP,
                                   SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,  SIGVTALRM, SIGXCPU,
                                   SIGXFSZ, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

// The crash handlers run on a stack of their own: a crash may be the
// show's stack running out, where no handler could run.
alignas(16) std::array<char, 65536> handler_stack;

std::vector<int> real_time_signals()
{
    std::vector<int> signals;
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        signals.push_back(number);
    return signals;
}

// `bytes` without what a write of their front took (`written`, its
// result, with errno as the write left it). False where the terminal took
// nothing and will take nothing more; a write that a signal cut short
// before it took anything is tried again. Async-signal-safe.
bool take_written(std::string_view &bytes, ssize_t written)
{
    if (written < 0 && errno == EINTR)
        return true;
    if (written <= 0)
        return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    return true;
}

// Writes all of `bytes`; with a `patience` (in ms, for poll), gives up
// where the terminal takes nothing for that long (a terminal frozen, or
// not read any more, would hold the show for ever).
bool write_all(int fd, std::string_view bytes, int patience = -1)
{
    while (!bytes.empty()) {
        // Where poll itself fails (no file may be open any more, say),
        // the write is tried all the same.
        pollfd output{fd, POLLOUT, 0};
        if (patience >= 0 && poll(&output, 1, patience) == 0)
            return false;
        if (!take_written(bytes, ::write(fd, bytes.data(), bytes.size())))
            return false;
    }
    return true;
}

// A terminal that takes nothing of the sequence that gives it back for this
// long is left as it is, but for its settings.
constexpr int leaving_patience_ms = 1000;

// Only async-signal-safe calls: a handler runs it.
void give_terminal_back()
{
    if (saved.active == 0)
        return;
    saved.active = 0;
    write_all(saved.output, leave_sequence, leaving_patience_ms);
    tcsetattr(saved.input, TCSANOW, &saved.modes);
}

void on_fatal_signal(int number)
{
    give_terminal_back();
    // The signal again, as it would have ended the process.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

Ownership ownership(int input, int output)
{
    const pid_t keys = tcgetpgrp(input);
    const pid_t screen = tcgetpgrp(output);
    if (keys < 0 || screen < 0)
        return Ownership::not_controlling;
    return keys == getpgrp() && screen == keys ? Ownership::foreground : Ownership::background;
}

std::unique_ptr<Session> Session::open(int input, int output)
{
    termios modes{};
    if (tcgetattr(input, &modes) != 0)
        return nullptr;
    saved.modes = modes;
    saved.input = input;
    saved.output = output;
    auto session = std::unique_ptr<Session>(new Session(input, output));
    session->take();
    return session;
}

Session::Session(int input, int output)
    : input_(input), output_(output), fatal_handlers_(fatal_signals, on_fatal_signal, SA_RESETHAND | SA_ONSTACK),
      real_time_handlers_(real_time_signals(), on_fatal_signal, SA_RESETHAND | SA_ONSTACK)
{
}

// The previous handlers of the fatal signals come back after this, then
// the previous stack for handlers.
Session::~Session() { give_terminal_back(); }

HandlerStack::HandlerStack()
{
    stack_t stack{};
    stack.ss_sp = handler_stack.data();
    stack.ss_size = handler_stack.size();
    sigaltstack(&stack, &previous_);
}

HandlerStack::~HandlerStack() { sigaltstack(&previous_, nullptr); }

void Session::take() const
{
    // Raw keys: no echo, no line editing, no signals from Ctrl-C or Ctrl-Z,
    // no flow control, bytes as they come. Output stays as it was.
    termios modes = saved.modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    saved.active = 1;
    tcsetattr(input_, TCSANOW, &modes);
    write_all(output_, enter_sequence);
}

// A member, though the terminal's state is where a signal handler reaches
// it: the terminal given back is the session's.
void Session::give_back() const { give_terminal_back(); } // NOLINT(readability-convert-member-functions-to-static)

bool Session::write(std::string_view bytes, const posix::SignalWait &signals) const
{
    while (!bytes.empty()) {
        if (posix::end_requested())
            return false;
        std::array<pollfd, 1> output{{{output_, POLLOUT, 0}}};
        if (signals.poll(output, nullptr) < 0 && errno == EINTR)
            continue;
        // At most what a terminal takes at once; a write that blocks all
        // the same is cut short by the signals.
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1 << 16);
        if (!take_written(bytes, signals.let_through([&] { return ::write(output_, bytes.data(), chunk); })))
            return false;
    }
    return true;
}

} // namespace terminal
