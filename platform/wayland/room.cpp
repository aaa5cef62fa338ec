// The Wayland room's one entry, which the show's chooser finds by name when
// it loads this room.
#include "platform/wayland/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    return pc::open_room<pc::wayland::Presenter>(error, size);
}
