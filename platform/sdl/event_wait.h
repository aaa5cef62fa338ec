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

#include "platform/pc/signal_wait.h"

namespace pc::sdl {

class EventWait {
public:
    // The show's ending signals are held back except during the wait
    // itself, so that one that comes between two looks at the queue still
    // ends the wait; pc::end_requested() tells after it.
    explicit EventWait(SDL_Window *window);
    EventWait(const EventWait &) = delete;
    EventWait &operator=(const EventWait &) = delete;
    ~EventWait();

    // Right after SDL_PumpEvents found nothing: blocks until the window
    // system has something to read, or a signal arrives; with `file`
    // (not -1), also until that has something to read. True when the file
    // can be read.
    bool wait(int file = -1);

private:
    int x11_connection_ = -1; // -1 where the video driver is not X11
    SignalWait signals_{};
};

} // namespace pc::sdl

#endif
