// The console room's one entry, which the chooser finds by name once it has
// loaded this room's module.
#include "platform/drm/presenter.h"
#include "platform/rooms/room_module.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    return rooms::open_room<drm::Presenter>(error, size);
}
