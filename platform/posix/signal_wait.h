// Waiting on file descriptors without losing a signal. The signals that
// end or change a wait are held back except inside the wait itself, so one
// that comes between a look at what is pending and the wait still wakes it;
// handlers installed for the wait give way to the previous ones after it.
// The show's ending signals (platform/posix/ending_signals.h) are let through
// in every wait too: after one, posix::end_requested() tells.
#ifndef PLATFORM_POSIX_SIGNAL_WAIT_H
#define PLATFORM_POSIX_SIGNAL_WAIT_H

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <poll.h>
#include <pthread.h>
#include <span>
#include <utility>
#include <vector>

namespace posix {

// Handlers for some signals, and the previous ones again when it goes. A
// signal that the process was started with ignored stays ignored.
class SignalHandlers {
public:
    SignalHandlers(std::span<const int> signals, void (*handler)(int), int flags = 0);
    // The same with a handler that is told where the signal came from
    // (SA_SIGINFO).
    SignalHandlers(std::span<const int> signals, void (*handler)(int, siginfo_t *, void *), int flags = 0);
    SignalHandlers(const SignalHandlers &) = delete;
    SignalHandlers &operator=(const SignalHandlers &) = delete;
    ~SignalHandlers();

private:
    void install_all(std::span<const int> signals, const struct sigaction &action);

    std::vector<std::pair<int, struct sigaction>> previous_;
};

class SignalWait {
public:
    struct Signal {
        int number;
        void (*handler)(int); // null: whatever handles it already stays
    };

    explicit SignalWait(std::initializer_list<Signal> signals);
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;
    // The previous handlers first, then the previous mask.
    ~SignalWait();

    // ppoll with the held signals and the ending signals let through: the
    // only place where they come. Its result, with errno as ppoll left it.
    int poll(std::span<pollfd> descriptors, const timespec *timeout) const;

    // A call that may block all the same (a write that ppoll said could
    // go on, say) with the same signals let through: one that comes cuts it
    // short (EINTR, or a short count), as none of the handlers restarts.
    template <class Call>
    auto let_through(Call call) const
    {
        sigset_t held;
        pthread_sigmask(SIG_SETMASK, &waiting_mask_, &held);
        const auto result = call();
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &held, nullptr);
        errno = error;
        return result;
    }

private:
    sigset_t previous_mask_{};
    sigset_t waiting_mask_{};
    std::vector<std::pair<int, struct sigaction>> previous_actions_;
};

} // namespace posix

#endif
