// Waiting for the window system without SDL_WaitEvent.
//
// While SDL_WaitEvent blocks on X11, every event that arrives makes SDL send
// a wake-up message to the window over a second connection. When that event
// is the last key of the show, the window is destroyed at once and the X
// server may take the wake-up afterwards: a BadWindow error, which Xlib
// turns into the end of the process when SDL closes that connection.
// Waiting on the display connection ourselves sends nothing.
#ifndef PLATFORM_SDL_EVENT_WAIT_H
#define PLATFORM_SDL_EVENT_WAIT_H

#include <SDL.h>
#include <optional>

#include "platform/pc/signal_wait.h"

namespace pc::sdl {

class EventWait {
public:
    // While it exists, SIGINT and SIGTERM are held back except during the
    // wait itself, so that one that comes between two looks at the queue
    // still ends the wait (SDL turns them into SDL_QUIT).
    explicit EventWait(SDL_Window *window);
    EventWait(const EventWait &) = delete;
    EventWait &operator=(const EventWait &) = delete;
    ~EventWait();

    // Right after SDL_PumpEvents found nothing: blocks until the window
    // system has something to read, or a signal arrives.
    void wait();

private:
    int x11_connection_ = -1; // -1 where the video driver is not X11
    std::optional<SignalWait> signals_;
};

} // namespace pc::sdl

#endif
