/*
 * Loads libdecor at run time and draws window frames through it, so that the program starts
 * without the library as well. Loading gives nothing when the library, one of its functions, a
 * plugin or the context is missing, and each of these is checked before the next is used. The
 * function pointers found are kept in the object, and context and frames are used through them
 * alone. Errors reach the object through a file-wide pointer, set while it lives, which assumes
 * one such object at a time.
 */
#include "platform/wayland/decorations.h"

#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace wayland {

namespace {

// The one library loaded; its error callback is told no more than the
// context.
Decorations *loaded = nullptr;

// Standard error sent nowhere for as long as this lives: libdecor writes
// its own lines there (a plugin it cannot load), where only the show
// speaks.
class QuietErrors {
public:
    QuietErrors() : saved_(dup(STDERR_FILENO)), nowhere_(open("/dev/null", O_WRONLY | O_CLOEXEC))
    {
        if (nowhere_ >= 0)
            dup2(nowhere_, STDERR_FILENO);
    }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;
    ~QuietErrors()
    {
        if (nowhere_ < 0)
            return;
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        } else {
            // dup fails when standard error was closed to begin with, so it is left closed again.
            close(STDERR_FILENO);
        }
        close(nowhere_);
    }

private:
    int saved_;
    int nowhere_;
};

// Whether the folder libdecor takes its plugins from holds one: without
// any, libdecor gives a window without decorations, as the show's own is.
bool has_plugin(void *function)
{
    std::string folder;
    // An empty variable counts as unset.
    if (const char *told = std::getenv("LIBDECOR_PLUGIN_DIR"); told != nullptr && *told != '\0') {
        folder = told;
    } else {
        // Beside the library itself, where Debian puts them.
        Dl_info info{};
        if (dladdr(function, &info) == 0 || info.dli_fname == nullptr)
            return false;
        const std::string library = info.dli_fname;
        // The slash is kept: /usr/lib/libdecor-0.so.0 gives /usr/lib/libdecor/plugins-1. Without a
        // slash, rfind gives npos, npos + 1 wraps to 0, and the folder is relative.
        folder = library.substr(0, library.rfind('/') + 1) + "libdecor/plugins-1";
    }
    DIR *directory = opendir(folder.c_str());
    if (directory == nullptr)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(directory))
        if (std::string_view(entry->d_name).ends_with(".so"))
            found = true;
    closedir(directory);
    return found;
}

// The cast takes its type from the field passed in, so each field must be declared with the
// signature of the function it is filled with.
template <class Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

libdecor_interface interface {
};

} // namespace

std::unique_ptr<Decorations> Decorations::load(wl_display *display)
{
    // Never unloaded: its plugin's libraries (GLib, Pango) do not expect it.
    void *handle = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr)
        return nullptr;
    Library library{};
    // The chain stops at the first name not found; the plugin check below runs only when it is
    // complete, as it needs the address of libdecor_new.
    const bool complete = resolve(handle, "libdecor_new", library.make) &&
                          resolve(handle, "libdecor_unref", library.unref) &&
                          resolve(handle, "libdecor_decorate", library.decorate) &&
                          resolve(handle, "libdecor_frame_unref", library.frame_unref) &&
                          resolve(handle, "libdecor_frame_set_title", library.set_title) &&
                          resolve(handle, "libdecor_frame_set_app_id", library.set_app_id) &&
                          resolve(handle, "libdecor_frame_map", library.map) &&
                          resolve(handle, "libdecor_frame_commit", library.commit) &&
                          resolve(handle, "libdecor_frame_set_fullscreen", library.set_full_screen) &&
                          resolve(handle, "libdecor_frame_unset_fullscreen", library.unset_full_screen) &&
                          resolve(handle, "libdecor_state_new", library.state_new) &&
                          resolve(handle, "libdecor_state_free", library.state_free) &&
                          resolve(handle, "libdecor_configuration_get_content_size", library.content_size) &&
                          resolve(handle, "libdecor_configuration_get_window_state", library.window_state);
    if (!complete || !has_plugin(reinterpret_cast<void *>(library.make))) {
        dlclose(handle);
        return nullptr;
    }
    // libdecor keeps the pointer to this table, so it has to outlive the context and cannot be a
    // local.
    interface.error = on_error;
    libdecor *context = nullptr;
    {
        // The inner block ends the silence right after the call, before the result is looked at.
        const QuietErrors quiet;
        context = library.make(display, &interface);
    }
    if (context == nullptr)
        return nullptr;
    return std::unique_ptr<Decorations>(new Decorations(library, context));
}

Decorations::Decorations(const Library &library, libdecor *context) : library_(library), context_(context)
{
    loaded = this;
}

Decorations::~Decorations()
{
    // The context goes first, while an error reported from it still finds a whole object.
    library_.unref(context_);
    loaded = nullptr;
}

void Decorations::on_error(libdecor * /*context*/, libdecor_error /*error*/, const char * /*message*/)
{
    // Null until the constructor has run, so an error during libdecor_new is not recorded here.
    if (loaded != nullptr)
        loaded->failed_ = true;
}

Decorations::Frame Decorations::decorate(wl_surface *surface, libdecor_frame_interface *listener, void *data) const
{
    // The deleter is given the address of library_, so a frame must be destroyed before this
    // object.
    Frame frame(library_.decorate(context_, surface, listener, data), FrameDeleter{&library_});
    if (frame == nullptr)
        return frame;
    library_.set_title(frame.get(), "diaporama");
    library_.set_app_id(frame.get(), "diaporama");
    library_.map(frame.get());
    return frame;
}

} // namespace wayland
