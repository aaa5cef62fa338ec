#include "platform/rooms/rooms_folder.h"

#include <array>
#include <climits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace rooms {

namespace {

// The folder of the executable itself.
std::string program_folder()
{
    std::array<char, PATH_MAX> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    const std::string_view program(path.data(), static_cast<std::size_t>(length));
    return std::string(program.substr(0, program.rfind('/')));
}

} // namespace

// The installed folder is the one that ROOMS_FROM_PROGRAM (from the build,
// say "../lib/x86_64-linux-gnu/diaporama") names from the executable's
// folder; where there is none, the executable's folder.
std::string rooms_folder()
{
    // Each "../" taken off the executable's folder, for a path that names
    // the folder as the process's maps do.
    std::string folder = program_folder();
    std::string_view relative = ROOMS_FROM_PROGRAM;
    while (relative.starts_with("../") && folder.rfind('/') != std::string::npos) {
        folder.erase(folder.rfind('/'));
        relative.remove_prefix(3);
    }
    std::string installed = folder + "/" + std::string(relative);
    struct stat status = {};
    if (stat(installed.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return installed;
    return program_folder();
}

} // namespace rooms
