#include "platform/x11/broken_pipe.h"

#include <array>
#include <csignal>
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

BrokenPipe::BrokenPipe() : handler_(std::array{SIGPIPE}, on_broken_pipe, SA_RESTART) {}

} // namespace x11
