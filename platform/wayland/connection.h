// The connection to the Wayland compositor and the globals that the window
// needs from it: the compositor, shared memory, xdg-shell and the seat, and
// where the compositor offers them, the outputs' scales and logical sizes
// (xdg-output), viewporter, fractional scaling and server-side decorations.
#ifndef PLATFORM_WAYLAND_CONNECTION_H
#define PLATFORM_WAYLAND_CONNECTION_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <wayland-client.h>

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace pc::wayland {

class Seat;

struct Output {
    wl_output *output = nullptr;
    zxdg_output_v1 *xdg_output = nullptr;
    uint32_t name = 0;
    int32_t scale = 1;
    // The current mode, in the output's own pixels.
    int32_t width = 0;
    int32_t height = 0;
    // Its size in the compositor's logical units, where xdg-output tells
    // it: at a fractional scale, the mode's size divided by that scale.
    int32_t logical_width = 0;
    int32_t logical_height = 0;
};

class Connection {
public:
    // Connected to the compositor that WAYLAND_DISPLAY names, with its
    // globals known; nothing, with the reason in `error`, where there is no
    // compositor, it does not answer, or it lacks what the window needs.
    static std::unique_ptr<Connection> open(std::string &error);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    [[nodiscard]] wl_display *display() const { return display_; }
    [[nodiscard]] wl_compositor *compositor() const { return compositor_; }
    [[nodiscard]] wl_shm *shm() const { return shm_; }
    [[nodiscard]] xdg_wm_base *wm_base() const { return wm_base_; }
    [[nodiscard]] wp_viewporter *viewporter() const { return viewporter_; }
    [[nodiscard]] wp_fractional_scale_manager_v1 *fractional_scale() const { return fractional_scale_; }
    [[nodiscard]] zxdg_decoration_manager_v1 *decorations() const { return decorations_; }
    // Null where the compositor has no seat at all.
    [[nodiscard]] Seat *seat() const { return seat_.get(); }

    // The outputs, and the one with this wl_output (null for one unknown).
    [[nodiscard]] const std::list<Output> &outputs() const { return outputs_; }
    [[nodiscard]] const Output *output_of(const wl_output *output) const;

    // For the registry's listener.
    void add_global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    void remove_global(uint32_t name);

private:
    explicit Connection(wl_display *display);
    void describe(Output &output);
    static void release(const Output &output);

    wl_display *display_;
    wl_registry *registry_ = nullptr;
    wl_compositor *compositor_ = nullptr;
    wl_shm *shm_ = nullptr;
    xdg_wm_base *wm_base_ = nullptr;
    wp_viewporter *viewporter_ = nullptr;
    wp_fractional_scale_manager_v1 *fractional_scale_ = nullptr;
    zxdg_decoration_manager_v1 *decorations_ = nullptr;
    zxdg_output_manager_v1 *output_manager_ = nullptr;
    std::unique_ptr<Seat> seat_;
    uint32_t seat_name_ = 0;
    std::list<Output> outputs_;
};

} // namespace pc::wayland

#endif
