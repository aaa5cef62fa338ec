// The terminal room's one entry, which the show's chooser finds by name
// when it loads this room.
#include <cstdio>

#include "platform/terminal/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    if (!pc::terminal::can_show_pictures()) {
        std::snprintf(error, size, "%s", "ni affichage graphique ni terminal pour montrer les images");
        return nullptr;
    }
    std::unique_ptr<pc::terminal::Presenter> presenter = pc::terminal::Presenter::open();
    if (!presenter)
        std::snprintf(error, size, "%s", "le terminal refuse ses réglages");
    return presenter.release();
}
