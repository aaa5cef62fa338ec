// What a room's module and the chooser that loads it agree on: one C
// function that opens the room's presenter, and a stamp of the build that
// made the module, so that a room of another build is never taken for one
// of this executable's (it would read the PC's memory through other
// declarations).
#ifndef PLATFORM_ROOMS_ROOM_MODULE_H
#define PLATFORM_ROOMS_ROOM_MODULE_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/pc/presenter.h"

namespace rooms {

// The entry: the presenter, or null with the reason in `error` (one line,
// without its end, cut to `size`).
inline constexpr const char *entry_name = "diaporama_open_room";
using Entry = pc::Presenter *(*)(char *error, std::size_t size);

// A zero-terminated string, DIAPORAMA_ROOM_STAMP of the build that made
// the module (see room_stamp.cpp).
inline constexpr const char *stamp_name = "diaporama_room_stamp";

// The entry of a room whose presenter comes from
// `RoomPresenter::open(std::string &error)`.
template <class RoomPresenter>
pc::Presenter *open_room(char *error, std::size_t size)
{
    std::string reason;
    std::unique_ptr<pc::Presenter> presenter = RoomPresenter::open(reason);
    if (!presenter)
        std::snprintf(error, size, "%s", reason.c_str());
    return presenter.release();
}

} // namespace rooms

#endif
