/*
 * Waits on descriptors and signals together without losing a signal between two waits: SignalWait
 * holds its signals blocked, and poll puts the earlier mask back just while ppoll runs.
 */
#include "platform/pc/signal_wait.h"

#include <pthread.h>

namespace pc {

namespace {

struct sigaction install(int number, void (*handler)(int), int flags)
{
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    struct sigaction previous{};
    sigaction(number, &action, &previous);
    return previous;
}

void restore(const std::vector<std::pair<int, struct sigaction>> &actions)
{
    for (const auto &[number, action] : actions)
        sigaction(number, &action, nullptr);
}

} // namespace

SignalHandlers::SignalHandlers(std::initializer_list<int> signals, void (*handler)(int), int flags)
{
    for (const int number : signals)
        previous_.emplace_back(number, install(number, handler, flags));
}

SignalHandlers::~SignalHandlers() { restore(previous_); }

SignalWait::SignalWait(std::initializer_list<Signal> signals)
{
    sigset_t held;
    sigemptyset(&held);
    for (const Signal &signal : signals)
        sigaddset(&held, signal.number);
    pthread_sigmask(SIG_BLOCK, &held, &previous_mask_);
    // A signal without a handler is still blocked between polls, but keeps the action it had.
    for (const Signal &signal : signals)
        if (signal.handler != nullptr)
            previous_actions_.emplace_back(signal.number, install(signal.number, signal.handler, 0));
}

SignalWait::~SignalWait()
{
    // Actions go back while the signals are still blocked, so one left pending meets the earlier
    // action when the mask is restored, not this wait's handler.
    restore(previous_actions_);
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

int SignalWait::poll(std::span<pollfd> descriptors, const timespec *timeout) const
{
    return ppoll(descriptors.data(), descriptors.size(), timeout, &previous_mask_);
}

} // namespace pc
