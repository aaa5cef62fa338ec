// The least a Wayland client does to show the 320 × 200 picture full
// screen, as the floor that the show's Wayland window is measured against:
// libwayland-client alone, one xdg-shell toplevel asked for full screen,
// one buffer in shared memory at the size the compositor configures (or,
// where its first configure leaves the size to the client, as sway's does
// before it makes the window full screen, the output's), in the output's
// own pixels at its whole scale, the picture drawn nearest-neighbour into
// its 4:3 area. The picture comes
// ready-made (320 × 200 RGB bytes, the file given as the argument); it then
// waits until it is killed.
//
//   wayland_floor PICTURE.rgb
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

#include "platform/pc/screen_geometry.h"
#include "xdg-shell-client.h"

namespace {

constexpr int picture_width = 320;
constexpr int picture_height = 200;

struct State {
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wm_base = nullptr;
    wl_output *output = nullptr;
    wl_surface *surface = nullptr;
    int output_width = 640;
    int output_height = 480;
    int scale = 1;
    int width = 0;
    int height = 0;
    bool configured = false;
    bool shown = false;
};

void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t /*version*/)
{
    auto &state = *static_cast<State *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        state.compositor =
            static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        state.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        state.wm_base = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && state.output == nullptr)
        state.output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 2));
}
void on_global_remove(void * /*data*/, wl_registry * /*registry*/, uint32_t /*name*/) {}
constexpr wl_registry_listener registry_listener{on_global, on_global_remove};

void on_geometry(void * /*data*/, wl_output * /*output*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                 int32_t /*height*/, int32_t /*subpixel*/, const char * /*make*/, const char * /*model*/,
                 int32_t /*transform*/)
{
}
void on_mode(void *data, wl_output * /*output*/, uint32_t flags, int32_t width, int32_t height,
             int32_t /*refresh*/)
{
    auto &state = *static_cast<State *>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        state.output_width = width;
        state.output_height = height;
    }
}
void on_done(void * /*data*/, wl_output * /*output*/) {}
void on_scale(void *data, wl_output * /*output*/, int32_t factor)
{
    static_cast<State *>(data)->scale = std::max(factor, 1);
}
constexpr wl_output_listener output_listener{on_geometry, on_mode, on_done, on_scale, nullptr, nullptr};

void on_ping(void * /*data*/, xdg_wm_base *wm_base, uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }
constexpr xdg_wm_base_listener wm_base_listener{on_ping};

void on_configure(void *data, xdg_toplevel * /*toplevel*/, int32_t width, int32_t height, wl_array * /*states*/)
{
    auto &state = *static_cast<State *>(data);
    state.width = (width > 0 ? width : state.output_width / state.scale) * state.scale;
    state.height = (height > 0 ? height : state.output_height / state.scale) * state.scale;
}
void on_close(void * /*data*/, xdg_toplevel * /*toplevel*/) {}
constexpr xdg_toplevel_listener toplevel_listener{on_configure, on_close, nullptr, nullptr};

void on_surface_configure(void *data, xdg_surface *surface, uint32_t serial)
{
    auto &state = *static_cast<State *>(data);
    xdg_surface_ack_configure(surface, serial);
    state.configured = true;
    // The size stays the first one; the compositor still waits for a commit.
    if (state.shown)
        wl_surface_commit(state.surface);
}
constexpr xdg_surface_listener surface_listener{on_surface_configure};

} // namespace

int main(int argc, char **argv)
{
    static std::array<uint8_t, picture_width * picture_height * 3> picture{};
    FILE *file = argc == 2 ? std::fopen(argv[1], "rb") : nullptr;
    if (file == nullptr || std::fread(picture.data(), 1, picture.size(), file) != picture.size()) {
        std::fprintf(stderr, "usage: wayland_floor PICTURE.rgb (320 x 200 RGB bytes)\n");
        return 2;
    }
    std::fclose(file);

    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_floor: no compositor\n");
        return 1;
    }
    State state;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip(display);
    if (state.output != nullptr) {
        wl_output_add_listener(state.output, &output_listener, &state);
        wl_display_roundtrip(display);
    }
    if (state.compositor == nullptr || state.shm == nullptr || state.wm_base == nullptr) {
        std::fprintf(stderr, "wayland_floor: no xdg-shell or shared memory\n");
        return 1;
    }
    xdg_wm_base_add_listener(state.wm_base, &wm_base_listener, nullptr);
    wl_surface *surface = wl_compositor_create_surface(state.compositor);
    state.surface = surface;
    xdg_surface *shell_surface = xdg_wm_base_get_xdg_surface(state.wm_base, surface);
    xdg_surface_add_listener(shell_surface, &surface_listener, &state);
    xdg_toplevel *toplevel = xdg_surface_get_toplevel(shell_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &state);
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    wl_surface_commit(surface);
    while (!state.configured && wl_display_dispatch(display) >= 0) {
    }

    const int stride = state.width * 4;
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(state.height);
    const int fd = memfd_create("floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        return 1;
    auto *pixels = static_cast<uint32_t *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (pixels == MAP_FAILED)
        return 1;
#ifdef MADV_POPULATE_WRITE
    madvise(pixels, size, MADV_POPULATE_WRITE);
#endif
    // Black, then each picture row drawn once and copied down the display
    // rows that show it.
    const pc::Area area = pc::screen_area(state.width, state.height);
    const auto width = static_cast<std::size_t>(state.width);
    std::fill(pixels, pixels + width * static_cast<std::size_t>(state.height), 0xFF000000);
    std::vector<int> columns(static_cast<std::size_t>(area.width));
    for (int x = 0; x < area.width; ++x)
        columns[static_cast<std::size_t>(x)] = x * picture_width / area.width;
    int previous = -1;
    for (int y = 0; y < area.height; ++y) {
        uint32_t *row = pixels + static_cast<std::size_t>(area.y + y) * width + static_cast<std::size_t>(area.x);
        const int sy = y * picture_height / area.height;
        if (sy == previous) {
            std::copy_n(row - width, area.width, row);
            continue;
        }
        for (int x = 0; x < area.width; ++x) {
            const uint8_t *rgb = &picture[static_cast<std::size_t>(
                (sy * picture_width + columns[static_cast<std::size_t>(x)]) * 3)];
            row[x] = 0xFF000000 | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
        }
        previous = sy;
    }
    wl_shm_pool *pool = wl_shm_create_pool(state.shm, fd, static_cast<int32_t>(size));
    wl_buffer *buffer =
        wl_shm_pool_create_buffer(pool, 0, state.width, state.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_surface_set_buffer_scale(surface, state.scale);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, state.width, state.height);
    wl_surface_commit(surface);
    state.shown = true;
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
