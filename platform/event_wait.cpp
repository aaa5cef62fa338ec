#include "platform/event_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <pthread.h>

namespace pc {

EventWait::EventWait(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        x11_connection_ = ConnectionNumber(info.info.x11.display);

    if (x11_connection_ >= 0) {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, &previous_mask_);
    }
}

EventWait::~EventWait()
{
    if (x11_connection_ >= 0)
        pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void EventWait::wait()
{
    if (x11_connection_ < 0) {
        // Elsewhere SDL's own wait has no such trouble.
        SDL_WaitEvent(nullptr);
        return;
    }
    // SDL_PumpEvents has just read every event that had come, and flushed
    // what SDL had to say: anything new arrives on the connection.
    pollfd connection{x11_connection_, POLLIN, 0};
    ppoll(&connection, 1, nullptr, &previous_mask_);
}

} // namespace pc
