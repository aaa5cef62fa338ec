// Where the rooms' modules are: installed, in a folder of their own under
// the library folder; in the build tree, beside the executable.
#ifndef PLATFORM_ROOMS_ROOMS_FOLDER_H
#define PLATFORM_ROOMS_ROOMS_FOLDER_H

#include <string>

namespace rooms {

// Found from the executable's own folder, never from the current folder or
// the environment, so that a tree installed under any prefix, or unpacked
// anywhere, finds its own rooms.
std::string rooms_folder();

} // namespace rooms

#endif
