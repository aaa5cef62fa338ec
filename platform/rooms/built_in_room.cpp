// What shows mode 13h in the Windows program: its one room of the table of
// rooms (rooms.table), built in. From here on the show ends quietly however
// it is asked to, and its text goes where the text screen is.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/pc/presenter.h"
#include "platform/win32/careful_output.h"
#include "platform/win32/ending.h"

extern "C" pc::Presenter *diaporama_open_room(char *error, std::size_t size);

std::unique_ptr<pc::Presenter> pc::open_presenter()
{
    win32::hold_ending_events();
    win32::guard_standard_output();
    std::array<char, 512> reason{};
    std::unique_ptr<pc::Presenter> presenter(diaporama_open_room(reason.data(), reason.size()));
    if (!presenter) {
        std::fprintf(stderr, "diaporama: %s\n", reason.data());
        std::exit(1);
    }
    return presenter;
}
