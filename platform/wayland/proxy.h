// Ownership of the objects that the show has of the compositor: each held by
// a pointer that, when it goes, sends the request that ends the object (or,
// for the display, disconnects). An object held as a member goes before
// those declared above it, so a class declares the parents of its objects
// first.
#ifndef PLATFORM_WAYLAND_PROXY_H
#define PLATFORM_WAYLAND_PROXY_H

#include <memory>
#include <wayland-client.h>

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace wayland {

// The request that ends each kind of object. The protocols' own functions
// are static inline, each file's own copy, so they are called from one file
// (proxy.cpp) and named here by the kind they take: a type or a shared
// definition that named them would differ from one file to the next. The
// seat and its devices are released: the compositor forgets them too.
void destroy(wl_display *object);
void destroy(wl_registry *object);
void destroy(wl_callback *object);
void destroy(wl_compositor *object);
void destroy(wl_shm *object);
void destroy(wl_shm_pool *object);
void destroy(wl_buffer *object);
void destroy(wl_output *object);
void destroy(wl_surface *object);
void destroy(wl_seat *object);
void destroy(wl_keyboard *object);
void destroy(wl_pointer *object);
void destroy(xdg_wm_base *object);
void destroy(xdg_surface *object);
void destroy(xdg_toplevel *object);
void destroy(wp_viewporter *object);
void destroy(wp_viewport *object);
void destroy(wp_fractional_scale_manager_v1 *object);
void destroy(wp_fractional_scale_v1 *object);
void destroy(zxdg_decoration_manager_v1 *object);
void destroy(zxdg_toplevel_decoration_v1 *object);
void destroy(zxdg_output_manager_v1 *object);
void destroy(zxdg_output_v1 *object);

struct Destroy {
    template <class T>
    void operator()(T *object) const
    {
        destroy(object);
    }
};

template <class T>
using Proxy = std::unique_ptr<T, Destroy>;

} // namespace wayland

#endif
