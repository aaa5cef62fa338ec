// Ownership of the objects that the show has of the compositor: each held by
// a pointer that, when it goes, sends the request that ends the object (or,
// for the display, disconnects). An object held as a member goes before
// those declared above it, so a class declares the parents of its objects
// first.
#ifndef PLATFORM_WAYLAND_PROXY_H
#define PLATFORM_WAYLAND_PROXY_H

#include <memory>
#include <tuple>
#include <wayland-client.h>

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace pc::wayland {

// The request that ends each kind of object, looked up by the kind it
// takes. A table, not a template argument on each member: the protocols'
// functions are static inline, each file's own, so a member whose type named
// one would make its class differ from one file to the next (as GCC warns).
// The seat and its devices are released: the compositor forgets them too.
inline constexpr std::tuple destroy_requests{
    &wl_display_disconnect, &wl_registry_destroy, &wl_compositor_destroy, &wl_shm_destroy,
    &wl_shm_pool_destroy, &wl_buffer_destroy, &wl_output_destroy, &wl_surface_destroy,
    &wl_seat_release, &wl_keyboard_release, &wl_pointer_release,
    &xdg_wm_base_destroy, &xdg_surface_destroy, &xdg_toplevel_destroy,
    &wp_viewporter_destroy, &wp_viewport_destroy,
    &wp_fractional_scale_manager_v1_destroy, &wp_fractional_scale_v1_destroy,
    &zxdg_decoration_manager_v1_destroy, &zxdg_toplevel_decoration_v1_destroy,
    &zxdg_output_manager_v1_destroy, &zxdg_output_v1_destroy,
};

struct Destroy {
    template <class T>
    void operator()(T *object) const
    {
        std::get<void (*)(T *)>(destroy_requests)(object);
    }
};

template <class T>
using Proxy = std::unique_ptr<T, Destroy>;

} // namespace pc::wayland

#endif
