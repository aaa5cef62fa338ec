// The Windows room's one entry, which the Windows program's chooser calls:
// the window, and the text screen shown at the end where the show had no
// console to write it to.
#include <cstdlib>

#include "platform/rooms/room_module.h"
#include "platform/win32/careful_output.h"
#include "platform/windows/presenter.h"
#include "platform/windows/text_window.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size)
{
    static const bool text_at_the_end =
        std::atexit([] {
            if (const std::optional<pc::TextCells> text = win32::kept_text_screen())
                windows::show_text_window(*text);
        }) == 0;
    static_cast<void>(text_at_the_end);
    return rooms::open_room<windows::Presenter>(error, size);
}
