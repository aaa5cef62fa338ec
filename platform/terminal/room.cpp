// The terminal room's one entry, which the show's chooser finds by name
// when it loads this room.
#include <cstdio>
#include <unistd.h>

#include "platform/terminal/presenter.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    if (!pc::terminal::can_show_pictures()) {
        std::snprintf(error, size, "%s", "ni affichage graphique ni terminal pour montrer les images");
        return nullptr;
    }
    // Another terminal's, or one whose foreground is someone else's: the
    // keys are not the show's, and its picture would go over theirs.
    switch (pc::terminal::ownership(STDIN_FILENO, STDOUT_FILENO)) {
    case pc::terminal::Ownership::not_controlling:
        std::snprintf(error, size, "%s", "le terminal n'est pas le terminal de contrôle du diaporama");
        return nullptr;
    case pc::terminal::Ownership::background:
        std::snprintf(error, size, "%s", "le diaporama est en arrière-plan dans son terminal");
        return nullptr;
    case pc::terminal::Ownership::foreground:
        break;
    }
    std::unique_ptr<pc::terminal::Presenter> presenter = pc::terminal::Presenter::open();
    if (!presenter)
        std::snprintf(error, size, "%s", "le terminal refuse ses réglages");
    return presenter.release();
}
