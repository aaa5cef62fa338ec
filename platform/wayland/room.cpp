// The Wayland room's one entry, which the show's chooser finds by name when
// it loads this room.
#include <cstdio>
#include <string>

#include "platform/wayland/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    std::string reason;
    std::unique_ptr<pc::wayland::Presenter> presenter = pc::wayland::Presenter::open(reason);
    if (!presenter)
        std::snprintf(error, size, "%s", reason.c_str());
    return presenter.release();
}
