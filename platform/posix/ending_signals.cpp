/*
 * Turns the ending signals into one flag that, once set, is not cleared again. The handler does
 * nothing but set it; a signal still blocked has not reached the handler, so end_requested() asks
 * the kernel what is pending as well.
 */
#include "platform/posix/ending_signals.h"

#include <algorithm>
#include <pthread.h>

namespace posix {

namespace {

volatile sig_atomic_t requested = 0;
bool held = false;
sigset_t handled;

void on_ending_signal(int /*number*/) { requested = 1; }

} // namespace

void hold_ending_signals()
{
    if (held)
        return;
    held = true;
    sigemptyset(&handled);
    for (const int number : ending_signals) {
        // Under nohup, for instance, SIGHUP is found ignored and stays out of `handled`, so it
        // gets neither block nor handler.
        struct sigaction previous = {};
        sigaction(number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN)
            sigaddset(&handled, number);
    }
    // Held before the handler goes in: from here on, one that comes waits
    // for a wait.
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    for (const int number : ending_signals) {
        if (sigismember(&handled, number) != 1)
            continue;
        struct sigaction action = {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

bool end_requested()
{
    if (requested != 0)
        return true;
    // `handled` is filled in only by hold_ending_signals().
    if (!held)
        return false;
    sigset_t pending;
    sigpending(&pending);
    return std::ranges::any_of(ending_signals, [&](int number) {
        return sigismember(&handled, number) == 1 && sigismember(&pending, number) == 1;
    });
}

} // namespace posix
