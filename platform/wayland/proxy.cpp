/*
 * Gives each kind of Wayland object the call that ends it, chosen by overload on the pointer's
 * type. A Proxy reaches these through Destroy when it lets go of its object, so the order in which
 * owners drop their proxies is the order of the calls.
 */
#include "platform/wayland/proxy.h"

namespace wayland {

// Closes the connection itself, so the proxies made on it must be gone by then.
void destroy(wl_display *object) { wl_display_disconnect(object); }
void destroy(wl_registry *object) { wl_registry_destroy(object); }
void destroy(wl_callback *object) { wl_callback_destroy(object); }
void destroy(wl_compositor *object) { wl_compositor_destroy(object); }
void destroy(wl_shm *object) { wl_shm_destroy(object); }
void destroy(wl_shm_pool *object) { wl_shm_pool_destroy(object); }
void destroy(wl_buffer *object) { wl_buffer_destroy(object); }
void destroy(wl_output *object) { wl_output_destroy(object); }
void destroy(wl_surface *object) { wl_surface_destroy(object); }
// The release requests came with later versions of the interface: the seat must be bound at
// version 5 or above.
void destroy(wl_seat *object) { wl_seat_release(object); }
void destroy(wl_keyboard *object) { wl_keyboard_release(object); }
void destroy(wl_pointer *object) { wl_pointer_release(object); }
void destroy(xdg_wm_base *object) { xdg_wm_base_destroy(object); }
// The protocol wants the toplevel destroyed before its xdg_surface, and that before the
// wl_surface.
void destroy(xdg_surface *object) { xdg_surface_destroy(object); }
void destroy(xdg_toplevel *object) { xdg_toplevel_destroy(object); }
void destroy(wp_viewporter *object) { wp_viewporter_destroy(object); }
void destroy(wp_viewport *object) { wp_viewport_destroy(object); }
void destroy(wp_fractional_scale_manager_v1 *object) { wp_fractional_scale_manager_v1_destroy(object); }
void destroy(wp_fractional_scale_v1 *object) { wp_fractional_scale_v1_destroy(object); }
void destroy(zxdg_decoration_manager_v1 *object) { zxdg_decoration_manager_v1_destroy(object); }
void destroy(zxdg_toplevel_decoration_v1 *object) { zxdg_toplevel_decoration_v1_destroy(object); }
void destroy(zxdg_output_manager_v1 *object) { zxdg_output_manager_v1_destroy(object); }
void destroy(zxdg_output_v1 *object) { zxdg_output_v1_destroy(object); }

} // namespace wayland
