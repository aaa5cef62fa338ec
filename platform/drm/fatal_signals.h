// The signals that end the process where they strike, with no way back to
// the show's own ending (crashes, and those that other programs send):
// while it lives, each gives the card's output and the console back as
// they were found before the process ends as the signal would have ended
// it, on a stack of its own (the crash may be the stack's overflow).
#ifndef PLATFORM_DRM_FATAL_SIGNALS_H
#define PLATFORM_DRM_FATAL_SIGNALS_H

#include <csignal>

#include "platform/posix/signal_wait.h"

namespace drm {

class FatalSignals {
public:
    FatalSignals();
    FatalSignals(const FatalSignals &) = delete;
    FatalSignals &operator=(const FatalSignals &) = delete;
    // The previous handlers, then the previous stack for handlers.
    ~FatalSignals();

private:
    // The stack for handlers marked SA_ONSTACK, set before the handlers go
    // in and put back after they went.
    struct Stack {
        Stack();
        Stack(const Stack &) = delete;
        Stack &operator=(const Stack &) = delete;
        ~Stack();
        stack_t previous{};
    };

    Stack stack_;
    posix::SignalHandlers fatal_;
    posix::SignalHandlers real_time_;
};

} // namespace drm

#endif
