#include "platform/posix/job_control.h"

#include <csignal>
#include <ctime>
#include <pthread.h>

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"

namespace posix {

bool stop_job(int number)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    sigaction(number, &action, &previous);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, number);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, &stop, &mask);
    kill(0, number);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr); // stopped here, until SIGCONT
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(number, &previous, nullptr);
    // The SIGCONT that went on from the stop, taken here: the caller does
    // what follows a stop anyway.
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    const timespec now{0, 0};
    bool continued = false;
    while (sigtimedwait(&cont, nullptr, &now) == SIGCONT)
        continued = true;
    return continued;
}

bool stop_in_the_background(int &unstopped, const SignalWait &signals, std::string_view why)
{
    // Tries 50 ms apart before the show gives up.
    constexpr int max_unstopped = 20;
    if (end_requested())
        return false;
    if (stop_job(SIGTTOU)) {
        unstopped = 0;
        return true;
    }
    if (++unstopped > max_unstopped)
        pc::fail_show(why);
    const timespec pause{0, 50'000'000};
    signals.poll({}, &pause);
    return true;
}

} // namespace posix
