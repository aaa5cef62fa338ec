#include "platform/drm/fatal_signals.h"

#include <array>
#include <vector>

#include "platform/drm/card.h"
#include "platform/drm/console.h"

namespace drm {

namespace {

// The signals whose default ends the process and that the show does not
// handle otherwise: crashes, and those that other programs send (timers,
// broken pipes, limits). The user signals are the console's switches
// here; the real-time signals are fatal too.
constexpr std::array fatal_signals{SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGQUIT,
                                   SIGTRAP, SIGSYS,  SIGALRM, SIGPIPE, SIGVTALRM, SIGXCPU,
                                   SIGXFSZ, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

alignas(16) std::array<char, std::size_t{64} * 1024> handler_stack;

std::vector<int> real_time_signals()
{
    std::vector<int> signals;
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        signals.push_back(number);
    return signals;
}

void on_fatal_signal(int number)
{
    // The picture off the screen first, then the console's text mode: the
    // console is then drawn on the output as it was.
    put_card_back();
    put_console_back();
    // The signal again, as it would have ended the process.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

FatalSignals::Stack::Stack()
{
    stack_t stack{};
    stack.ss_sp = handler_stack.data();
    stack.ss_size = handler_stack.size();
    sigaltstack(&stack, &previous);
}

FatalSignals::Stack::~Stack() { sigaltstack(&previous, nullptr); }

FatalSignals::FatalSignals()
    : fatal_(fatal_signals, on_fatal_signal, SA_RESETHAND | SA_ONSTACK),
      real_time_(real_time_signals(), on_fatal_signal, SA_RESETHAND | SA_ONSTACK)
{
}

FatalSignals::~FatalSignals() = default;

} // namespace drm
