// SIGPIPE in the window: libxcb writes to the server's socket without
// MSG_NOSIGNAL, so a write to a connection the server has closed raises
// SIGPIPE in the show itself. That one is only the write's error, which the
// connection then reports (the show says so and ends, status 1). A SIGPIPE
// from anyone else ends the show as any fatal signal does.
#ifndef PLATFORM_X11_BROKEN_PIPE_H
#define PLATFORM_X11_BROKEN_PIPE_H

#include "platform/posix/signal_wait.h"

namespace x11 {

class BrokenPipe {
public:
    // A SIGPIPE that the show was started with ignored stays ignored.
    BrokenPipe();

private:
    posix::SignalHandlers handler_;
};

} // namespace x11

#endif
