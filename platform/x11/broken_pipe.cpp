#include "platform/x11/broken_pipe.h"

#include <unistd.h>

namespace x11 {

namespace {

void on_broken_pipe(int number, siginfo_t *info, void * /*context*/)
{
    // The kernel sends the SIGPIPE of a failed write as from the writer.
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid())
        return;
    // Anyone else's: its default action, once this handler returns.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

BrokenPipe::BrokenPipe()
{
    sigaction(SIGPIPE, nullptr, &previous_);
    if (previous_.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_sigaction = on_broken_pipe;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    installed_ = true;
}

BrokenPipe::~BrokenPipe()
{
    if (installed_)
        sigaction(SIGPIPE, &previous_, nullptr);
}

} // namespace x11
