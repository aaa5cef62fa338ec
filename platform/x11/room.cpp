// The X11 room's one entry, which the show's chooser finds by name when it
// loads this room.
#include "platform/x11/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    return pc::open_room<pc::x11::Presenter>(error, size);
}
