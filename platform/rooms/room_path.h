// Where a room's module is: installed, in a folder of the rooms' own under
// the library folder; in the build tree, beside the executable.
#ifndef PLATFORM_ROOMS_ROOM_PATH_H
#define PLATFORM_ROOMS_ROOM_PATH_H

#include <string>
#include <string_view>

namespace rooms {

// The module of room `name`, found from the executable's own folder, never
// from the current folder or the environment, so that a tree installed
// under any prefix, or unpacked anywhere, finds its own rooms. Where it is
// in neither place, the installed one, where it belongs.
std::string room_path(std::string_view name);

} // namespace rooms

#endif
