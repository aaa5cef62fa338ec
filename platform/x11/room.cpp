// The X11 room's one entry, which the show's chooser finds by name when it
// loads this room.
#include <cstdio>

#include "platform/x11/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    std::string reason;
    std::unique_ptr<pc::x11::Presenter> presenter = pc::x11::Presenter::open(reason);
    if (!presenter)
        std::snprintf(error, size, "%s", reason.c_str());
    return presenter.release();
}
