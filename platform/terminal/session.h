// The terminal while it is the graphics screen: its alternate screen, the
// cursor hidden, keys read raw (no echo, no line editing, Ctrl-C and Ctrl-Z
// characters as under DOS). However the process ends, even by a signal that
// kills it, the terminal is given back as it was found; it can also be
// given back for a while (the show stopped by job control) and taken again.
#ifndef PLATFORM_TERMINAL_SESSION_H
#define PLATFORM_TERMINAL_SESSION_H

#include <csignal>
#include <memory>
#include <string_view>

#include "platform/posix/signal_wait.h"

namespace terminal {

// Signal handlers marked SA_ONSTACK run on a stack of their own in this
// thread while it lives; the previous one is back after it.
class HandlerStack {
public:
    HandlerStack();
    HandlerStack(const HandlerStack &) = delete;
    HandlerStack &operator=(const HandlerStack &) = delete;
    ~HandlerStack();

private:
    stack_t previous_{};
};

// Whether the terminal of `input` and `output` is the process's
// controlling terminal, and the process is in its foreground job.
enum class Ownership { not_controlling, background, foreground };
Ownership ownership(int input, int output);

class Session {
public:
    // Nothing when `input` is no terminal whose modes can be set.
    static std::unique_ptr<Session> open(int input, int output);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();

    // Writes all of `bytes` to the terminal, waiting for room in `signals`'
    // wait; false if it is gone, or once the show is asked to end.
    bool write(std::string_view bytes, const posix::SignalWait &signals) const;

    // The terminal as it was found (main screen, cursor, settings), and
    // taken again (raw, alternate screen, cursor hidden, cleared).
    void give_back() const;
    void take() const;

    [[nodiscard]] int input() const { return input_; }
    [[nodiscard]] int output() const { return output_; }

private:
    Session(int input, int output);

    int input_;
    int output_;
    // The signals that end the process where they strike, with no way back
    // to the show's own ending: the terminal is given back first, on a
    // stack of its own (the crash may be the stack's overflow).
    HandlerStack handler_stack_;
    posix::SignalHandlers fatal_handlers_;
    posix::SignalHandlers real_time_handlers_;
};

} // namespace terminal

#endif
