// The show stopped as a job of a shell with job control is: by the signals
// that stop a process by default (SIGTSTP, SIGTTOU, SIGTTIN), but from a
// place where it knows what to do once it goes on.
#ifndef PLATFORM_POSIX_JOB_CONTROL_H
#define PLATFORM_POSIX_JOB_CONTROL_H

#include <string_view>

#include "platform/posix/signal_wait.h"

namespace posix {

// Stops the show's whole job (its process group: a script that started it
// too, so that the shell sees the job stopped) by `number`, as that
// signal's default would stop the process, until SIGCONT. False where
// nothing stopped it: a process group that no shell with job control looks
// after, which the kernel does not stop since nothing would start it
// again. The ending signals that came meanwhile are held for
// posix::end_requested().
bool stop_job(int number);

// Once more in the background (bg), with the terminal or console given
// back: the show stops again, as a job that needs its terminal does, until
// it is the foreground job. False when the end was asked for. Where nothing
// stops it a while long (`unstopped` counts the tries: a job that no shell
// looks after any more, or a SIGCONT that came first), the show ends with
// `why` in one line.
bool stop_in_the_background(int &unstopped, const SignalWait &signals, std::string_view why);

} // namespace posix

#endif
