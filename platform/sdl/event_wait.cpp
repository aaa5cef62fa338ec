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
}

EventWait::~EventWait() = default;

bool EventWait::wait(int file)
{
    std::array<pollfd, 2> descriptors{{{file, POLLIN, 0}, {x11_connection_, POLLIN, 0}}};
    if (x11_connection_ < 0) {
        // Elsewhere SDL's own wait has no such trouble, but sees no signal:
        // it is woken now and then to look for one.
        const timespec tick{0, 50'000'000};
        if (file >= 0)
            return signals_.poll(std::span(descriptors).first(1), &tick) > 0;
        SDL_WaitEventTimeout(nullptr, 50);
        return false;
    }
    // SDL_PumpEvents has just read every event that had come, and flushed
    // what SDL had to say: anything new arrives on the connection.
    if (signals_.poll(descriptors, nullptr) < 0)
        return false;
    return descriptors[0].revents != 0;
}

} // namespace pc::sdl
