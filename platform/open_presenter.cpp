// What shows mode 13h: a window where there is a graphical display, else
// the terminal that the show was started from.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/presenter.h"
#include "platform/sdl/presenter.h"
#include "platform/wayland/presenter.h"
#include "platform/terminal/presenter.h"

namespace pc {

std::unique_ptr<Presenter> open_presenter()
{
    std::string error;
    if (std::unique_ptr<wayland::Presenter> window = wayland::Presenter::open(error))
        return window;
    if (std::unique_ptr<sdl::Presenter> window = sdl::Presenter::open(error))
        return window;
    if (terminal::can_show_pictures()) {
        if (std::unique_ptr<terminal::Presenter> terminal = terminal::Presenter::open())
            return terminal;
    }
    std::fprintf(stderr, "diaporama: %s\n", error.c_str());
    std::exit(1);
}

} // namespace pc
