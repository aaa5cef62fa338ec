// A reference for what a compositor makes of a full-screen buffer in the
// output's own pixels, with libwayland alone and none of the show's code:
// one xdg-shell toplevel asked for full screen, one buffer of the output's
// mode, and a viewport that maps it onto the window's size in the
// compositor's units (as a client does at a fractional scale). Each pixel
// tells where it is: red is its column's low 8 bits, green 32 times its
// column's high bits, blue its row's low 8 bits. It then waits until it is
// killed, and the test reads the output back to see which column of the
// buffer each column of the output shows.
//
//   reference_buffer
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client.h"
#include "xdg-shell-client.h"

namespace {

struct State {
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wm_base = nullptr;
    wp_viewporter *viewporter = nullptr;
    wl_output *output = nullptr;
    wl_surface *surface = nullptr;
    wp_viewport *viewport = nullptr;
    xdg_surface *shell_surface = nullptr;
    int mode_width = 0;
    int mode_height = 0;
    int width = 0;
    int height = 0;
    bool shown = false;
};

void on_mode(void *data, wl_output * /*output*/, uint32_t flags, int32_t width, int32_t height,
             int32_t /*refresh*/)
{
    auto &state = *static_cast<State *>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        state.mode_width = width;
        state.mode_height = height;
    }
}
void on_geometry(void * /*data*/, wl_output * /*output*/, int32_t /*x*/, int32_t /*y*/, int32_t /*physical_width*/,
                 int32_t /*physical_height*/, int32_t /*subpixel*/, const char * /*make*/, const char * /*model*/,
                 int32_t /*transform*/)
{
}
void on_done(void * /*data*/, wl_output * /*output*/) {}
void on_scale(void * /*data*/, wl_output * /*output*/, int32_t /*factor*/) {}
constexpr wl_output_listener output_listener{on_geometry, on_mode, on_done, on_scale, nullptr, nullptr};

void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto &state = *static_cast<State *>(data);
    const std::string_view kind(interface);
    if (kind == wl_compositor_interface.name)
        state.compositor =
            static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (kind == wl_shm_interface.name)
        state.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (kind == xdg_wm_base_interface.name)
        state.wm_base = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (kind == wp_viewporter_interface.name)
        state.viewporter =
            static_cast<wp_viewporter *>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    else if (kind == wl_output_interface.name && state.output == nullptr) {
        state.output = static_cast<wl_output *>(
            wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
        wl_output_add_listener(state.output, &output_listener, &state);
    }
}
void on_global_remove(void * /*data*/, wl_registry * /*registry*/, uint32_t /*name*/) {}
constexpr wl_registry_listener registry_listener{on_global, on_global_remove};

void on_ping(void * /*data*/, xdg_wm_base *wm_base, uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }
constexpr xdg_wm_base_listener wm_base_listener{on_ping};

void on_toplevel_configure(void *data, xdg_toplevel * /*toplevel*/, int32_t width, int32_t height,
                           wl_array * /*states*/)
{
    auto &state = *static_cast<State *>(data);
    state.width = width;
    state.height = height;
}
void on_toplevel_close(void * /*data*/, xdg_toplevel * /*toplevel*/) {}
constexpr xdg_toplevel_listener toplevel_listener{on_toplevel_configure, on_toplevel_close, nullptr, nullptr};

void show(State &state)
{
    const int width = state.mode_width;
    const int height = state.mode_height;
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("reference", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        std::perror("reference_buffer");
        _exit(1);
    }
    void *memory = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    auto *pixels = static_cast<uint32_t *>(memory);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = 0xFF000000U | (static_cast<uint32_t>(x & 0xFF) << 16) |
                                    (static_cast<uint32_t>((x >> 8) * 32) << 8) | static_cast<uint32_t>(y & 0xFF);
    wl_shm_pool *pool = wl_shm_create_pool(state.shm, fd, size);
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wp_viewport_set_destination(state.viewport, state.width, state.height);
    wl_surface_attach(state.surface, buffer, 0, 0);
    wl_surface_damage_buffer(state.surface, 0, 0, width, height);
    wl_surface_commit(state.surface);
    state.shown = true;
}

void on_surface_configure(void *data, xdg_surface *surface, uint32_t serial)
{
    auto &state = *static_cast<State *>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!state.shown && state.width > 0 && state.height > 0)
        show(state);
    else
        wl_surface_commit(state.surface);
}
constexpr xdg_surface_listener surface_listener{on_surface_configure};

} // namespace

int main()
{
    State state;
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("reference_buffer: no compositor\n", stderr);
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (state.compositor == nullptr || state.shm == nullptr || state.wm_base == nullptr ||
        state.viewporter == nullptr || state.mode_width == 0) {
        std::fputs("reference_buffer: the compositor lacks what it needs\n", stderr);
        return 1;
    }
    xdg_wm_base_add_listener(state.wm_base, &wm_base_listener, nullptr);
    state.surface = wl_compositor_create_surface(state.compositor);
    state.viewport = wp_viewporter_get_viewport(state.viewporter, state.surface);
    state.shell_surface = xdg_wm_base_get_xdg_surface(state.wm_base, state.surface);
    xdg_surface_add_listener(state.shell_surface, &surface_listener, &state);
    xdg_toplevel *toplevel = xdg_surface_get_toplevel(state.shell_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &state);
    xdg_toplevel_set_title(toplevel, "reference");
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    wl_surface_commit(state.surface);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
