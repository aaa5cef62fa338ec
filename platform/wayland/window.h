// The show's xdg-shell toplevel: full screen from its first frame, or a
// window of its own (Alt+Enter), drawn at the output's real resolution:
// with the fractional scale and a viewport where the compositor offers
// them (or, without fractional scaling, at the scale that the outputs' modes
// and logical sizes tell), else with the buffer scale of the outputs the
// window is on; never in more pixels than the output has.
#ifndef PLATFORM_WAYLAND_WINDOW_H
#define PLATFORM_WAYLAND_WINDOW_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/wayland/connection.h"
#include "platform/wayland/decorations.h"
#include "platform/wayland/proxy.h"
#include "platform/wayland/shm_buffer.h"

namespace wayland {

class Window {
public:
    // Asks for full screen and commits, with nothing to show yet: the
    // compositor answers with the size, and the first frame is the
    // first picture.
    explicit Window(Connection &connection);
    // The listeners hold its address.
    Window(Window &&) = delete;

    // The compositor has said what size it wants, and that or the scale
    // has changed since the last frame (or there was none yet); not while
    // the compositor is given a moment to say which output the window is
    // on.
    [[nodiscard]] bool needs_frame() const;
    // When the window needs a frame if the compositor has still said
    // nothing, if it is waiting for that.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> wake_time() const;
    // A frame has been committed.
    [[nodiscard]] bool shown() const { return shown_; }
    // The compositor asked the window to close.
    [[nodiscard]] bool closed() const { return closed_; }

    // The screen as it is now, at the size and scale configured; nothing
    // before the compositor said them.
    void present();
    void toggle_full_screen();

    // For the listeners.
    // `placed`: full screen, maximized, tiled or being resized: the size is
    // the compositor's.
    void configure_toplevel(int32_t width, int32_t height, bool full_screen, bool placed);
    void configure_surface(uint32_t serial);
    void close() { closed_ = true; }
    void set_decoration_mode(uint32_t mode) { decoration_mode_ = mode; }
    void configure_frame(libdecor_configuration *configuration);
    void commit();
    void enter_output(wl_output *output);
    void leave_output(wl_output *output);
    void set_preferred_scale(uint32_t scale);

private:
    // The surface, with its viewport and fractional scale where the
    // compositor has them.
    void make_surface();
    // The window anew, in decorations of its own (libdecor); false where
    // they cannot be had.
    bool decorate();
    // The compositor draws the window's decorations (xdg-decoration's
    // server side).
    [[nodiscard]] bool compositor_decorates() const;
    // A configure's size and state taken, then answered.
    void apply_configure();
    void finish_configure();
    // The output's pixels per logical unit, in 120ths: the compositor's
    // preferred fractional scale, else the largest of the outputs the
    // window is on (before it is on any, the first it could be on).
    [[nodiscard]] uint32_t output_scale() const;
    // An output's own, from its whole scale, or the fractional one that
    // its mode and logical size tell where that is the whole scale
    // rounded up; and its size in logical units.
    [[nodiscard]] static uint32_t scale_of(const Output &output);
    [[nodiscard]] static std::pair<int32_t, int32_t> logical_size(const Output &output);
    // The outputs the window is on, or could be on before it is on any.
    [[nodiscard]] std::vector<const Output *> window_outputs() const;
    // Whether the scale is known: the compositor said it, or the window's
    // outputs all have the same.
    [[nodiscard]] bool output_known() const;
    // The largest width and height of the outputs' modes, in their pixels;
    // zeros where none is known.
    [[nodiscard]] std::pair<int, int> largest_output() const;
    ShmBuffer *free_buffer(int width, int height);

    Connection &connection_;
    // libdecor, once the window has left full screen on a compositor that
    // draws no decorations.
    std::unique_ptr<Decorations> decorations_;
    bool decorations_tried_ = false;
    // Each goes before those above it: the decoration, the toplevel, its
    // xdg_surface (or libdecor's frame, which holds its own), then the
    // surface's fractional scale and viewport, and the surface last.
    Proxy<wl_surface> surface_;
    Proxy<wp_viewport> viewport_;
    Proxy<wp_fractional_scale_v1> fractional_scale_;
    Proxy<xdg_surface> xdg_surface_;
    Proxy<xdg_toplevel> toplevel_;
    Proxy<zxdg_toplevel_decoration_v1> decoration_;
    Decorations::Frame frame_{nullptr, {nullptr}};
    uint32_t decoration_mode_ = 0; // as xdg-decoration said

    // As the last toplevel configure said; applied at the surface's.
    int32_t pending_width_ = 0;
    int32_t pending_height_ = 0;
    bool pending_full_screen_ = false;
    bool pending_placed_ = false;
    bool configured_full_screen_ = false; // the last configure applied said so

    int32_t width_ = 0; // in the compositor's logical units
    int32_t height_ = 0;
    bool full_screen_ = true;        // as asked
    bool shown_full_screen_ = false; // the compositor has said so once
    uint32_t preferred_scale_ = 0;   // 120ths; 0 until the compositor says
    std::vector<wl_output *> entered_;
    // The size of the last full-screen configure, in logical units.
    std::pair<int32_t, int32_t> full_screen_size_{0, 0};
    std::optional<std::chrono::steady_clock::time_point> output_wait_;
    bool configured_ = false;
    bool shown_ = false; // a frame is attached
    // What the last frame was drawn for.
    int32_t drawn_width_ = 0;
    int32_t drawn_height_ = 0;
    uint32_t drawn_scale_ = 0;
    bool closed_ = false;
    // The buffers go first, before the surface they were shown on.
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

} // namespace wayland

#endif
