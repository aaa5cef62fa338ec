#include "platform/sdl/event_wait.h"

#include <SDL_syswm.h>
#include <array>

namespace pc::sdl {

EventWait::EventWait(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        x11_connection_ = ConnectionNumber(info.info.x11.display);
    // SDL's own handlers turn them into SDL_QUIT.
    if (x11_connection_ >= 0)
        signals_.emplace(std::initializer_list<SignalWait::Signal>{{SIGINT, nullptr}, {SIGTERM, nullptr}});
}

EventWait::~EventWait() = default;

void EventWait::wait()
{
    if (x11_connection_ < 0) {
        // Elsewhere SDL's own wait has no such trouble.
        SDL_WaitEvent(nullptr);
        return;
    }
    // SDL_PumpEvents has just read every event that had come, and flushed
    // what SDL had to say: anything new arrives on the connection.
    std::array<pollfd, 1> connection{{{x11_connection_, POLLIN, 0}}};
    signals_->poll(connection, nullptr);
}

} // namespace pc::sdl
