// What shows mode 13h: a Wayland window where a compositor answers, else an
// X11 window where an X server does, else the terminal that the show was
// started from; DIAPORAMA_SCREEN=wayland|x11|terminal asks for one alone.
// Each room is a module, loaded only when it is tried, so that a window's
// process maps none of the terminal's libraries (libchafa, GLib) and the
// terminal's none of the windows'. Installed, the modules are in a folder
// of their own under the library folder; in the build tree, beside the
// executable.
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/pc/environment.h"
#include "platform/presenter.h"

namespace pc {

namespace {

// The folder of the executable itself: never the current folder, nor one
// that the environment names.
std::string program_folder()
{
    std::array<char, PATH_MAX> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    const std::string_view program(path.data(), static_cast<std::size_t>(length));
    return std::string(program.substr(0, program.rfind('/')));
}

// The folder of the rooms: where the show is installed, the one that
// ROOMS_FROM_PROGRAM (from the build, say "../lib/x86_64-linux-gnu/diaporama")
// names from the executable's folder, so that a tree installed under any
// prefix, or unpacked anywhere, finds its own; else the executable's
// folder, as in the build tree.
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
    const std::string installed = folder + "/" + std::string(relative);
    struct stat status {};
    if (stat(installed.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return installed;
    return program_folder();
}

// The room `name` opened, or null with the reason in `error`.
std::unique_ptr<Presenter> open_room(std::string_view name, std::string &error)
{
    static const std::string folder = rooms_folder();
    const std::string path = folder + "/diaporama-" + std::string(name) + ".so";
    void *room = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (room == nullptr) {
        error = std::string("le module ") + path + " manque ou ne se charge pas";
        return nullptr;
    }
    auto *opener = reinterpret_cast<RoomOpener>(dlsym(room, room_opener_name));
    if (opener == nullptr) {
        error = std::string("le module ") + path + " n'est pas un module du diaporama";
        return nullptr;
    }
    std::array<char, 512> reason{};
    std::unique_ptr<Presenter> presenter(opener(reason.data(), reason.size()));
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

} // namespace

std::unique_ptr<Presenter> open_presenter()
{
    std::string error;
    if (const char *asked = std::getenv("DIAPORAMA_SCREEN"); asked != nullptr && *asked != '\0') {
        const std::string_view forced = asked;
        if (forced != "wayland" && forced != "x11" && forced != "terminal")
            fail("DIAPORAMA_SCREEN=" + std::string(forced) + " : ni wayland, ni x11, ni terminal");
        if (std::unique_ptr<Presenter> presenter = open_room(forced, error))
            return presenter;
        fail(error);
    }

    // The first reason is the one to give: a display that refused the
    // show says more than a terminal that is missing.
    std::string first_error;
    for (const auto &[name, variable] : {std::pair{"wayland", "WAYLAND_DISPLAY"}, std::pair{"x11", "DISPLAY"}}) {
        if (!environment_set(variable))
            continue;
        if (std::unique_ptr<Presenter> presenter = open_room(name, error))
            return presenter;
        if (first_error.empty() && std::string_view(name) != "wayland")
            first_error = error;
    }
    if (std::unique_ptr<Presenter> presenter = open_room("terminal", error))
        return presenter;
    if (first_error.empty() && !environment_set("DISPLAY") && !environment_set("WAYLAND_DISPLAY"))
        first_error = "pas d'affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY) ni de terminal";
    fail(first_error.empty() ? error : first_error);
}

} // namespace pc
