// The X11 room's one entry, which the chooser finds by name once it has
// loaded this room's module.
#include "platform/rooms/room_module.h"
#include "platform/x11/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    return rooms::open_room<x11::Presenter>(error, size);
}
