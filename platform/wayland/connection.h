// The connection to the Wayland compositor and the globals that the window
// needs from it: the compositor, shared memory, xdg-shell and the seat, and
// where the compositor offers them, the outputs' scales and logical sizes
// (xdg-output), viewporter, fractional scaling and server-side decorations.
#ifndef PLATFORM_WAYLAND_CONNECTION_H
#define PLATFORM_WAYLAND_CONNECTION_H

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wayland/proxy.h"
#include "platform/wayland/seat.h"

namespace wayland {

// How long a compositor has to answer a round trip: one that takes longer
// is taken for one that does not answer (frozen, or not a compositor).
inline constexpr std::chrono::seconds answer_patience{2};

struct Output {
    Proxy<wl_output> output;
    Proxy<zxdg_output_v1> xdg_output; // goes before the output it describes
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

// `reason`, with what libwayland last said, if it said anything since:
// its own messages never reach standard error.
std::string with_library_message(std::string reason);

class Connection {
public:
    // Connected to the compositor that WAYLAND_DISPLAY names, with its
    // globals known; nothing, with the reason in `error`, where there is no
    // compositor, it does not answer within answer_patience, or it lacks what
    // the window needs. An ending signal meanwhile ends the show
    // (pc::end_show).
    static std::unique_ptr<Connection> open(std::string &error);
    // The registry's listener holds its address.
    Connection(Connection &&) = delete;

    [[nodiscard]] wl_display *display() const { return display_.get(); }
    [[nodiscard]] wl_compositor *compositor() const { return compositor_.get(); }
    [[nodiscard]] wl_shm *shm() const { return shm_.get(); }
    [[nodiscard]] xdg_wm_base *wm_base() const { return wm_base_.get(); }
    [[nodiscard]] wp_viewporter *viewporter() const { return viewporter_.get(); }
    [[nodiscard]] wp_fractional_scale_manager_v1 *fractional_scale() const { return fractional_scale_.get(); }
    [[nodiscard]] zxdg_decoration_manager_v1 *decorations() const { return decorations_.get(); }
    // Null where the compositor has no seat at all.
    [[nodiscard]] Seat *seat() const { return seat_.get(); }

    [[nodiscard]] const std::list<Output> &outputs() const { return outputs_; }

    // For the registry's listener.
    void add_global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    void remove_global(uint32_t name);

private:
    explicit Connection(Proxy<wl_display> display);
    void add_seat(wl_registry *registry, uint32_t name, uint32_t version);
    void add_output(wl_registry *registry, uint32_t name, uint32_t version);
    // The globals of which the window binds the first offered.
    void bind_first(wl_registry *registry, uint32_t name, std::string_view kind, uint32_t version);
    void describe(Output &output);

    // Each goes before those above it: the seat and the outputs first, the
    // globals after them, the display, disconnected, last.
    Proxy<wl_display> display_;
    Proxy<wl_registry> registry_;
    Proxy<wl_compositor> compositor_;
    Proxy<wl_shm> shm_;
    Proxy<xdg_wm_base> wm_base_;
    Proxy<wp_viewporter> viewporter_;
    Proxy<wp_fractional_scale_manager_v1> fractional_scale_;
    Proxy<zxdg_decoration_manager_v1> decorations_;
    Proxy<zxdg_output_manager_v1> output_manager_;
    std::list<Output> outputs_;
    uint32_t seat_name_ = 0;
    std::unique_ptr<Seat> seat_;
};

} // namespace wayland

#endif
