// What makes the graphics screen visible on this machine, and where its
// keystrokes come from: a window, or the terminal. A presenter shows the
// display memory through the DAC as they are at the moment it presents.
#ifndef PLATFORM_PC_PRESENTER_H
#define PLATFORM_PC_PRESENTER_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/pc/key_buffer.h"
#include "platform/pc/keystroke.h"

namespace pc {

class Presenter {
public:
    Presenter() = default;
    Presenter(const Presenter &) = delete;
    Presenter &operator=(const Presenter &) = delete;
    virtual ~Presenter() = default;

    // Shows the screen, then gives the oldest keystroke in `keys`, waiting
    // for one if there is none. Nothing when the user ended the show
    // (closed the window, or one of the ending signals came: see
    // platform/posix/ending_signals.h; after each wait, posix::end_requested()).
    // An error of the terminal or window under it: pc::fail_show.
    virtual std::optional<Keystroke> wait_keystroke(KeyBuffer &keys) = 0;

    // While a picture file is opened or read: waits until `fd` has
    // something to read (or its writer went), with the screen kept as it
    // is shown and the ways out working. False when the user ended the
    // show meanwhile. Keystrokes that come meanwhile stay for
    // wait_keystroke.
    virtual bool wait_readable(int fd) = 0;
};

// Each room (the X11 window, the terminal...) is a module of its own,
// loaded only when chosen, so that the show's process maps no display
// library that it does not use. A room gives its presenter through one C
// function of this name: the presenter, or null with the reason in `error`
// (one line, without its end, cut to `size`).
inline constexpr const char *room_opener_name = "diaporama_open_room";
using RoomOpener = Presenter *(*)(char *error, std::size_t size);

// That function for a room whose presenter comes from
// `RoomPresenter::open(std::string &error)`.
template <class RoomPresenter>
Presenter *open_room(char *error, std::size_t size)
{
    std::string reason;
    std::unique_ptr<Presenter> presenter = RoomPresenter::open(reason);
    if (!presenter)
        std::snprintf(error, size, "%s", reason.c_str());
    return presenter.release();
}

// The presenter for mode 13h. Where none can be opened, it says why on
// standard error and ends the process with status 1.
std::unique_ptr<Presenter> open_presenter();

} // namespace pc

#endif
