// A title bar and borders of the window's own, where the compositor draws
// none (GNOME's mutter, weston): libdecor and its plugin, which draw them
// and move, resize and close the window from them. The library is loaded
// the first time the window leaves full screen, and only where its plugin
// is there to draw: a full-screen window needs none of it, and the show's
// start does not wait for it.
#ifndef PLATFORM_WAYLAND_DECORATIONS_H
#define PLATFORM_WAYLAND_DECORATIONS_H

#include <libdecor.h>
#include <memory>

#include "platform/wayland/proxy.h"

namespace wayland {

class Decorations {
public:
    // The library on the compositor at `display`; nothing where it, or a
    // plugin that draws, is not installed, or it cannot be had there.
    static std::unique_ptr<Decorations> load(wl_display *display);
    Decorations(const Decorations &) = delete;
    Decorations &operator=(const Decorations &) = delete;
    ~Decorations();

    // libdecor's functions, from the library loaded.
    struct Library {
        decltype(&libdecor_new) make;
        decltype(&libdecor_unref) unref;
        decltype(&libdecor_decorate) decorate;
        decltype(&libdecor_frame_unref) frame_unref;
        decltype(&libdecor_frame_set_title) set_title;
        decltype(&libdecor_frame_set_app_id) set_app_id;
        decltype(&libdecor_frame_map) map;
        decltype(&libdecor_frame_commit) commit;
        decltype(&libdecor_frame_set_fullscreen) set_full_screen;
        decltype(&libdecor_frame_unset_fullscreen) unset_full_screen;
        decltype(&libdecor_state_new) state_new;
        decltype(&libdecor_state_free) state_free;
        decltype(&libdecor_configuration_get_content_size) content_size;
        decltype(&libdecor_configuration_get_window_state) window_state;
    };
    [[nodiscard]] const Library &library() const { return library_; }

    struct FrameDeleter {
        const Library *library;
        void operator()(libdecor_frame *frame) const { library->frame_unref(frame); }
    };
    using Frame = std::unique_ptr<libdecor_frame, FrameDeleter>;

    // `surface` as the content of a decorated toplevel of libdecor's,
    // titled and classed "diaporama", mapped; its configures and close go
    // to `listener` with `data`.
    [[nodiscard]] Frame decorate(wl_surface *surface, libdecor_frame_interface *listener, void *data) const;
    // An error libdecor reported (a compositor it cannot work with).
    [[nodiscard]] bool failed() const { return failed_; }

private:
    Decorations(const Library &library, libdecor *context);
    static void on_error(libdecor *context, libdecor_error error, const char *message);

    Library library_;
    libdecor *context_;
    bool failed_ = false;
};

} // namespace wayland

#endif
