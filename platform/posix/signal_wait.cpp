/*
 * Changes signal handlers and masks for the length of a scope, then puts back what it found.
 * SignalHandlers touches handlers alone; SignalWait also blocks its signals and prepares a second
 * mask, in force only during poll or let_through. Scopes that overlap must be nested, since each
 * restores the state from its own start.
 */
#include "platform/posix/signal_wait.h"

#include <pthread.h>

#include "platform/posix/ending_signals.h"

namespace posix {

namespace {

// An action that calls `handler` with `flags`, holding no other signal.
struct sigaction action_of(void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return action;
}

// False where the signal was ignored: it is left so.
bool install(int number, const struct sigaction &action, struct sigaction &previous)
{
    sigaction(number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return false;
    sigaction(number, &action, nullptr);
    return true;
}

void restore(const std::vector<std::pair<int, struct sigaction>> &actions)
{
    for (const auto &[number, action] : actions)
        sigaction(number, &action, nullptr);
}

} // namespace

SignalHandlers::SignalHandlers(std::span<const int> signals, void (*handler)(int), int flags)
{
    install_all(signals, action_of(handler, flags));
}

SignalHandlers::SignalHandlers(std::span<const int> signals, void (*handler)(int, siginfo_t *, void *), int flags)
{
    // The two handler fields may share storage, so the three-argument handler is set after the
    // null one.
    struct sigaction action = action_of(nullptr, flags | SA_SIGINFO);
    action.sa_sigaction = handler;
    install_all(signals, action);
}

void SignalHandlers::install_all(std::span<const int> signals, const struct sigaction &action)
{
    for (const int number : signals) {
        struct sigaction previous = {};
        if (install(number, action, previous))
            previous_.emplace_back(number, previous);
    }
}

SignalHandlers::~SignalHandlers() { restore(previous_); }

SignalWait::SignalWait(std::initializer_list<Signal> signals)
{
    sigset_t held;
    sigemptyset(&held);
    for (const Signal &signal : signals)
        sigaddset(&held, signal.number);
    pthread_sigmask(SIG_BLOCK, &held, &previous_mask_);
    // Built on the caller's mask, so that other signals it blocked stay blocked during the wait.
    waiting_mask_ = previous_mask_;
    for (const Signal &signal : signals)
        sigdelset(&waiting_mask_, signal.number);
    for (const int number : ending_signals)
        sigdelset(&waiting_mask_, number);
    // The signals are blocked by now: one that comes during this loop stays pending until a wait.
    for (const Signal &signal : signals) {
        struct sigaction previous = {};
        if (signal.handler != nullptr && install(signal.number, action_of(signal.handler, 0), previous))
            previous_actions_.emplace_back(signal.number, previous);
    }
}

SignalWait::~SignalWait()
{
    // A signal still pending is delivered when the mask opens, and so must find the previous
    // handler back in place.
    restore(previous_actions_);
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

int SignalWait::poll(std::span<pollfd> descriptors, const timespec *timeout) const
{
    // ppoll changes the mask and waits in one step: a signal already pending ends it with EINTR.
    return ppoll(descriptors.data(), descriptors.size(), timeout, &waiting_mask_);
}

} // namespace posix
