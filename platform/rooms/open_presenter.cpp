// What shows mode 13h on Linux: the first room of the table of rooms
// (rooms.table) that can be had, or the one that DIAPORAMA_SCREEN names.
// Each room is a module, loaded only when it is tried, so that a window's
// process maps none of the terminal's libraries (libchafa, GLib) and the
// terminal's none of the windows'.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <string_view>

#include "platform/pc/presenter.h"
#include "platform/posix/careful_output.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/environment.h"
#include "platform/posix/stack_room.h"
#include "platform/rooms/room_module.h"
#include "platform/rooms/room_path.h"

namespace rooms {

namespace {

struct Room {
    const char *name;
    const char *needs; // an environment variable, or null
    bool refusal_told;
};

constexpr std::array table{
#include "rooms_table.inc"
};

// The room `name` opened, or null with the reason in `error`.
std::unique_ptr<pc::Presenter> load_room(std::string_view name, std::string &error)
{
    const std::string path = room_path(name);
    void *room = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (room == nullptr) {
        error = "le module " + path + " manque ou ne se charge pas";
        return nullptr;
    }
    auto *entry = reinterpret_cast<Entry>(dlsym(room, entry_name));
    if (entry == nullptr) {
        error = "le module " + path + " n'est pas un module du diaporama";
        return nullptr;
    }
    const auto *stamp = static_cast<const char *>(dlsym(room, stamp_name));
    if (stamp == nullptr || std::strcmp(stamp, DIAPORAMA_ROOM_STAMP) != 0) {
        dlclose(room);
        error = "le module " + path + " vient d'une autre construction du diaporama";
        return nullptr;
    }
    std::array<char, 512> reason{};
    std::unique_ptr<pc::Presenter> presenter(entry(reason.data(), reason.size()));
    // A room that failed stays loaded: the libraries it loaded may have
    // left handlers or threads behind them.
    if (!presenter)
        error = reason.data();
    return presenter;
}

[[noreturn]] void fail(const std::string &reason)
{
    std::fprintf(stderr, "diaporama: %s\n", reason.c_str());
    std::exit(1);
}

std::string room_names()
{
    std::string names;
    for (const Room &room : table)
        names += std::string(names.empty() ? "" : ", ") + "ni " + room.name;
    return names;
}

std::unique_ptr<pc::Presenter> forced_room(std::string_view forced)
{
    bool known = false;
    for (const Room &room : table)
        known = known || forced == room.name;
    if (!known)
        fail("DIAPORAMA_SCREEN=" + std::string(forced) + " : " + room_names());
    std::string error;
    if (std::unique_ptr<pc::Presenter> presenter = load_room(forced, error))
        return presenter;
    fail(error);
}

} // namespace

} // namespace rooms

std::unique_ptr<pc::Presenter> pc::open_presenter()
{
    // From here on the show ends quietly however it is asked to, even while
    // the room opens or a picture loads, and its text never holds it.
    posix::hold_ending_signals();
    posix::guard_standard_output();
    posix::require_stack_room();

    if (const char *asked = std::getenv("DIAPORAMA_SCREEN"); asked != nullptr && *asked != '\0')
        return rooms::forced_room(asked);

    // A display that refused the show says more than a terminal that is
    // missing; where the show went on from a room whose refusal is quiet,
    // the later rooms' reasons say more than its own.
    std::string told;
    std::string error;
    for (const rooms::Room &room : rooms::table) {
        if (room.needs != nullptr && !posix::environment_set(room.needs))
            continue;
        if (std::unique_ptr<pc::Presenter> presenter = rooms::load_room(room.name, error))
            return presenter;
        if (room.refusal_told && told.empty())
            told = error;
    }
    rooms::fail(told.empty() ? error : told);
}
