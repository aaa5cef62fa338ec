#include "platform/rooms/room_path.h"

#include <array>
#include <climits>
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

// The folder that ROOMS_FROM_PROGRAM (from the build, say
// "../lib/x86_64-linux-gnu/diaporama") names from the executable's folder,
// each "../" taken off that folder, so that the path names the folder as
// the process's maps do.
std::string installed_folder()
{
    std::string folder = program_folder();
    std::string_view relative = ROOMS_FROM_PROGRAM;
    while (relative.starts_with("../") && folder.rfind('/') != std::string::npos) {
        folder.erase(folder.rfind('/'));
        relative.remove_prefix(3);
    }
    return folder + "/" + std::string(relative);
}

bool is(const std::string &path, mode_t type)
{
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

} // namespace

std::string room_path(std::string_view name)
{
    const std::string module = "/diaporama-" + std::string(name) + ".so";
    static const std::string installed = installed_folder();
    if (is(installed, S_IFDIR))
        return installed + module;
    static const std::string beside = program_folder();
    if (is(beside + module, S_IFREG))
        return beside + module;
    return installed + module;
}

} // namespace rooms
