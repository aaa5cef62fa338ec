#include "platform/wayland/window.h"

#include <algorithm>

#include "platform/pc/frame.h"
#include "platform/pc/show_end.h"
#include "platform/wayland/drawing.h"
#include "platform/wayland/rounding.h"

namespace wayland {

namespace {

// The size of the window when Alt+Enter takes it out of full screen and the
// compositor leaves the size to the show: twice the 320 × 240 of a 4:3
// monitor.
constexpr int32_t windowed_width = 640;
constexpr int32_t windowed_height = 480;

// Fractional scales come in 120ths.
constexpr uint32_t scale_unit = 120;

// How long a new size waits for the compositor to say which output the
// window is on, where the show cannot tell its scale otherwise: longer
// than sway takes to say it once the window's commit is in.
constexpr std::chrono::milliseconds output_wait_time{50};

Window &window_of(void *data) { return *static_cast<Window *>(data); }

void on_surface_enter(void *data, wl_surface * /*surface*/, wl_output *output)
{
    window_of(data).enter_output(output);
}
void on_surface_leave(void *data, wl_surface * /*surface*/, wl_output *output)
{
    window_of(data).leave_output(output);
}
constexpr wl_surface_listener surface_listener{on_surface_enter, on_surface_leave};

void on_xdg_surface_configure(void *data, xdg_surface * /*surface*/, uint32_t serial)
{
    window_of(data).configure_surface(serial);
}
constexpr xdg_surface_listener xdg_surface_listener{on_xdg_surface_configure};

void on_toplevel_configure(void *data, xdg_toplevel * /*toplevel*/, int32_t width, int32_t height,
                           wl_array *states)
{
    bool full_screen = false;
    bool placed = false;
    const auto *state = static_cast<const uint32_t *>(states->data);
    for (std::size_t index = 0; index < states->size / sizeof(uint32_t); ++index) {
        switch (state[index]) {
        case XDG_TOPLEVEL_STATE_FULLSCREEN:
            full_screen = true;
            placed = true;
            break;
        case XDG_TOPLEVEL_STATE_MAXIMIZED:
        case XDG_TOPLEVEL_STATE_RESIZING:
        case XDG_TOPLEVEL_STATE_TILED_LEFT:
        case XDG_TOPLEVEL_STATE_TILED_RIGHT:
        case XDG_TOPLEVEL_STATE_TILED_TOP:
        case XDG_TOPLEVEL_STATE_TILED_BOTTOM:
            placed = true;
            break;
        default:
            break;
        }
    }
    window_of(data).configure_toplevel(width, height, full_screen, placed);
}
void on_toplevel_close(void *data, xdg_toplevel * /*toplevel*/) { window_of(data).close(); }
// Version 2: configure_bounds (4) and wm_capabilities (5) never come.
constexpr xdg_toplevel_listener toplevel_listener{on_toplevel_configure, on_toplevel_close, nullptr, nullptr};

void on_decoration_configure(void *data, zxdg_toplevel_decoration_v1 * /*decoration*/, uint32_t mode)
{
    window_of(data).set_decoration_mode(mode);
}
constexpr zxdg_toplevel_decoration_v1_listener decoration_listener{on_decoration_configure};

void on_frame_configure(libdecor_frame * /*frame*/, libdecor_configuration *configuration, void *data)
{
    window_of(data).configure_frame(configuration);
}
void on_frame_close(libdecor_frame * /*frame*/, void *data) { window_of(data).close(); }
void on_frame_commit(libdecor_frame * /*frame*/, void *data) { window_of(data).commit(); }
void on_frame_dismiss_popup(libdecor_frame * /*frame*/, const char * /*seat*/, void * /*data*/) {}
libdecor_frame_interface frame_listener{on_frame_configure,
                                        on_frame_close,
                                        on_frame_commit,
                                        on_frame_dismiss_popup,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

void on_preferred_scale(void *data, wp_fractional_scale_v1 * /*scale*/, uint32_t scale)
{
    window_of(data).set_preferred_scale(scale);
}
constexpr wp_fractional_scale_v1_listener fractional_scale_listener{on_preferred_scale};

} // namespace

Window::Window(Connection &connection) : connection_(connection)
{
    make_surface();
    xdg_surface_.reset(xdg_wm_base_get_xdg_surface(connection_.wm_base(), surface_.get()));
    xdg_surface_add_listener(xdg_surface_.get(), &xdg_surface_listener, this);
    toplevel_.reset(xdg_surface_get_toplevel(xdg_surface_.get()));
    xdg_toplevel *toplevel = toplevel_.get();
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, this);
    xdg_toplevel_set_title(toplevel, "diaporama");
    xdg_toplevel_set_app_id(toplevel, "diaporama");
    if (connection_.decorations() != nullptr) {
        decoration_.reset(zxdg_decoration_manager_v1_get_toplevel_decoration(connection_.decorations(), toplevel));
        zxdg_toplevel_decoration_v1_add_listener(decoration_.get(), &decoration_listener, this);
        zxdg_toplevel_decoration_v1_set_mode(decoration_.get(), ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    wl_surface_commit(surface_.get());
}

void Window::make_surface()
{
    surface_.reset(wl_compositor_create_surface(connection_.compositor()));
    wl_surface *surface = surface_.get();
    wl_surface_add_listener(surface, &surface_listener, this);
    if (Seat *seat = connection_.seat())
        seat->hide_pointer_over(surface);
    // A fractional scale needs a viewport to say the window's size in
    // logical units, the buffer being in the output's pixels.
    if (connection_.viewporter() != nullptr)
        viewport_.reset(wp_viewporter_get_viewport(connection_.viewporter(), surface));
    if (connection_.fractional_scale() != nullptr && viewport_ != nullptr) {
        fractional_scale_.reset(
            wp_fractional_scale_manager_v1_get_fractional_scale(connection_.fractional_scale(), surface));
        wp_fractional_scale_v1_add_listener(fractional_scale_.get(), &fractional_scale_listener, this);
    }
}

bool Window::decorate()
{
    if (!decorations_tried_) {
        decorations_tried_ = true;
        decorations_ = Decorations::load(connection_.display());
    }
    if (!decorations_ || decorations_->failed())
        return false;
    // A window anew, on a surface of its own: libdecor makes the toplevel
    // and its decorations around the surface it is given, one that has
    // never shown a frame.
    decoration_.reset();
    toplevel_.reset();
    xdg_surface_.reset();
    fractional_scale_.reset();
    viewport_.reset();
    surface_.reset();
    buffers_.clear();
    entered_.clear();
    preferred_scale_ = 0;
    configured_ = false;
    configured_full_screen_ = false;
    shown_ = false;
    drawn_width_ = drawn_height_ = 0;
    drawn_scale_ = 0;
    make_surface();
    frame_ = decorations_->decorate(surface_.get(), &frame_listener, this);
    return frame_ != nullptr;
}

void Window::configure_frame(libdecor_configuration *configuration)
{
    const Decorations::Library &library = decorations_->library();
    int width = 0;
    int height = 0;
    if (!library.content_size(configuration, frame_.get(), &width, &height))
        width = height = 0;
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (!library.window_state(configuration, &state))
        state = LIBDECOR_WINDOW_STATE_NONE;
    const bool full_screen = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    const auto placing = LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_TILED_LEFT |
                         LIBDECOR_WINDOW_STATE_TILED_RIGHT | LIBDECOR_WINDOW_STATE_TILED_TOP |
                         LIBDECOR_WINDOW_STATE_TILED_BOTTOM;
    configure_toplevel(width, height, full_screen, full_screen || (state & placing) != 0);
    apply_configure();
    libdecor_state *content = library.state_new(width_, height_);
    library.commit(frame_.get(), content, configuration);
    library.state_free(content);
    finish_configure();
}

void Window::commit() { wl_surface_commit(surface_.get()); }

void Window::configure_toplevel(int32_t width, int32_t height, bool full_screen, bool placed)
{
    pending_width_ = width;
    pending_height_ = height;
    pending_full_screen_ = full_screen;
    pending_placed_ = placed;
}

void Window::configure_surface(uint32_t serial)
{
    // Let out of full screen into a window of its own (not tiled nor
    // maximized, as a kiosk keeps it) by a compositor that draws no
    // decorations: the window draws its own, as a new window, where it
    // can.
    const bool floating = configured_full_screen_ && !pending_full_screen_ && !pending_placed_ && !full_screen_;
    if (floating && !compositor_decorates() && decorate())
        return;
    xdg_surface_ack_configure(xdg_surface_.get(), serial);
    apply_configure();
    finish_configure();
}

void Window::apply_configure()
{
    int32_t width = pending_width_;
    int32_t height = pending_height_;
    // Out of full screen into no state at all (not tiled, maximized or
    // resized by the user), the size suggested is only the last one's
    // (sway's floating windows): the show chooses, as where none is said.
    const bool leaving_full_screen = configured_full_screen_ && !pending_full_screen_;
    configured_full_screen_ = pending_full_screen_;
    // No size: the show chooses. Asked for full screen, it takes the
    // output's, as the compositor will: some (sway) make a window full
    // screen only once it shows its first frame, which would otherwise be
    // a small window's.
    if (pending_full_screen_ && width > 0 && height > 0)
        full_screen_size_ = {width, height};
    if (width <= 0 || height <= 0 || (leaving_full_screen && !pending_placed_)) {
        const std::vector<const Output *> outputs = window_outputs();
        const Output *output = outputs.empty() ? nullptr : outputs.front();
        if (full_screen_ && output != nullptr && output->width > 0 && output->height > 0) {
            const auto [logical_width, logical_height] = logical_size(*output);
            width = logical_width;
            height = logical_height;
        } else {
            width = windowed_width;
            height = windowed_height;
        }
    }
    // A new size whose scale the show cannot tell yet (outputs of the same
    // logical size at different scales, none entered): the compositor is
    // given a moment to say which output the window is on.
    if (shown_ && (width != width_ || height != height_) && !output_known())
        output_wait_ = std::chrono::steady_clock::now() + output_wait_time;
    width_ = width;
    height_ = height;
    // The state asked for stays until the compositor has made the window
    // full screen once: its first configure may come before it does.
    if (pending_full_screen_ || shown_full_screen_)
        full_screen_ = pending_full_screen_;
    shown_full_screen_ = shown_full_screen_ || pending_full_screen_;
    configured_ = true;
}

void Window::finish_configure()
{
    // A configure that changes nothing still waits for a commit: a
    // compositor that moves its windows in transactions (sway) holds
    // everything else back until then, and says which output the window
    // is on only after.
    if (shown_ && !needs_frame())
        wl_surface_commit(surface_.get());
}

void Window::enter_output(wl_output *output)
{
    if (std::find(entered_.begin(), entered_.end(), output) == entered_.end())
        entered_.push_back(output);
}

void Window::leave_output(wl_output *output) { std::erase(entered_, output); }

void Window::set_preferred_scale(uint32_t scale) { preferred_scale_ = scale; }

bool Window::needs_frame() const
{
    if (!configured_)
        return false;
    if (!shown_)
        return true;
    if (width_ == drawn_width_ && height_ == drawn_height_ && output_scale() == drawn_scale_)
        return false;
    return !(output_wait_ && std::chrono::steady_clock::now() < *output_wait_ && !output_known());
}

std::optional<std::chrono::steady_clock::time_point> Window::wake_time() const
{
    if (output_wait_ && !output_known() && std::chrono::steady_clock::now() < *output_wait_)
        return output_wait_;
    return std::nullopt;
}

uint32_t Window::scale_of(const Output &output)
{
    const uint32_t whole = static_cast<uint32_t>(output.scale) * scale_unit;
    // A compositor without fractional scaling (sway 1.7) says a fractional
    // scale rounded up, the scale that its mode and logical size tell (the
    // longer sides of both, which a rotation turns). That is believed only
    // between the whole scale below and this one: other compositors'
    // logical sizes are their own units (mutter's, at scale 2, the mode's
    // size).
    const int32_t pixels = std::max(output.width, output.height);
    const int32_t logical = std::max(output.logical_width, output.logical_height);
    if (pixels > 0 && logical > 0) {
        const auto told = static_cast<uint32_t>(rounded(static_cast<double>(pixels) * scale_unit / logical));
        if (told < whole && told + scale_unit > whole)
            return told;
    }
    return whole;
}

std::pair<int32_t, int32_t> Window::logical_size(const Output &output)
{
    if (output.logical_width > 0 && output.logical_height > 0 && scale_of(output) % scale_unit != 0)
        return {output.logical_width, output.logical_height};
    const uint32_t scale = scale_of(output);
    return {static_cast<int32_t>(static_cast<int64_t>(output.width) * scale_unit / scale),
            static_cast<int32_t>(static_cast<int64_t>(output.height) * scale_unit / scale)};
}

std::vector<const Output *> Window::window_outputs() const
{
    std::vector<const Output *> found;
    for (const Output &output : connection_.outputs())
        if (std::find(entered_.begin(), entered_.end(), output.output.get()) != entered_.end())
            found.push_back(&output);
    if (!found.empty())
        return found;
    // Not on any yet: those whose logical size is the full-screen size the
    // compositor gave, each way round; all of them where none is.
    for (const Output &output : connection_.outputs()) {
        const auto [width, height] = logical_size(output);
        if (full_screen_size_ == std::pair{width, height} || full_screen_size_ == std::pair{height, width})
            found.push_back(&output);
    }
    if (found.empty())
        for (const Output &output : connection_.outputs())
            found.push_back(&output);
    return found;
}

bool Window::output_known() const
{
    if (preferred_scale_ != 0 || !entered_.empty())
        return true;
    const std::vector<const Output *> outputs = window_outputs();
    return std::all_of(outputs.begin(), outputs.end(),
                       [&](const Output *output) { return scale_of(*output) == scale_of(*outputs.front()); });
}

uint32_t Window::output_scale() const
{
    if (preferred_scale_ != 0)
        return preferred_scale_;
    // On several, the largest; before it is on any, the first it could be
    // on, which the outputs' order makes the compositor's first.
    const std::vector<const Output *> outputs = window_outputs();
    if (outputs.empty())
        return scale_unit;
    if (entered_.empty())
        return scale_of(*outputs.front());
    uint32_t scale = 0;
    for (const Output *output : outputs)
        scale = std::max(scale, scale_of(*output));
    return scale;
}

std::pair<int, int> Window::largest_output() const
{
    std::vector<const Output *> outputs = window_outputs();
    if (entered_.empty() && !outputs.empty())
        outputs.resize(1);
    int width = 0;
    int height = 0;
    for (const Output *output : outputs) {
        width = std::max(width, output->width);
        height = std::max(height, output->height);
    }
    return {width, height};
}

ShmBuffer *Window::free_buffer(int width, int height)
{
    // Buffers of another size are no use any more, once given back.
    std::erase_if(buffers_, [&](const std::unique_ptr<ShmBuffer> &buffer) {
        return !buffer->busy() && (buffer->width() != width || buffer->height() != height);
    });
    for (const std::unique_ptr<ShmBuffer> &buffer : buffers_)
        if (!buffer->busy())
            return buffer.get();
    std::unique_ptr<ShmBuffer> buffer = ShmBuffer::create(connection_.shm(), width, height);
    if (!buffer)
        return nullptr;
    return buffers_.emplace_back(std::move(buffer)).get();
}

void Window::present()
{
    if (!configured_)
        return;
    int buffer_width = width_;
    int buffer_height = height_;
    const uint32_t scale = output_scale();
    if (scale % scale_unit != 0 && viewport_ != nullptr) {
        // The output's own pixels, rounded as the fractional-scale protocol
        // says, and the window's size in logical units.
        buffer_width = static_cast<int>(rounded(width_ * static_cast<double>(scale) / scale_unit));
        buffer_height = static_cast<int>(rounded(height_ * static_cast<double>(scale) / scale_unit));
        wp_viewport_set_destination(viewport_.get(), width_, height_);
        // A frame drawn before had a whole scale.
        wl_surface_set_buffer_scale(surface_.get(), 1);
    } else {
        // A whole scale; a fractional one without a viewport drawn at the
        // next whole one, which the compositor scales down.
        const auto whole = static_cast<int32_t>((scale + scale_unit - 1) / scale_unit);
        buffer_width *= whole;
        buffer_height *= whole;
        if (viewport_ != nullptr)
            wp_viewport_set_destination(viewport_.get(), -1, -1);
        wl_surface_set_buffer_scale(surface_.get(), whole);
    }

    // Never more pixels than the output shows: a scale below 1, or a
    // compositor's size larger than the output, is the compositor's to
    // scale up.
    if (viewport_ != nullptr) {
        const auto [max_width, max_height] = largest_output();
        if (max_width > 0 && max_height > 0 && (buffer_width > max_width || buffer_height > max_height)) {
            buffer_width = std::min(buffer_width, max_width);
            buffer_height = std::min(buffer_height, max_height);
            wp_viewport_set_destination(viewport_.get(), width_, height_);
            wl_surface_set_buffer_scale(surface_.get(), 1);
        }
    }
    ShmBuffer *buffer = free_buffer(buffer_width, buffer_height);
    if (buffer == nullptr)
        pc::fail_show("pas de mémoire pour l'image de la fenêtre (" + std::to_string(buffer_width) + " × " +
                      std::to_string(buffer_height) + ")");
    draw_screen(pc::Frame(), buffer->pixels(), buffer_width, buffer_height);
    wl_surface_attach(surface_.get(), buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(surface_.get(), 0, 0, buffer_width, buffer_height);
    wl_surface_commit(surface_.get());
    buffer->hand_over();
    drawn_width_ = width_;
    drawn_height_ = height_;
    drawn_scale_ = scale;
    output_wait_.reset();
    shown_ = true;
}

bool Window::compositor_decorates() const
{
    return decoration_ != nullptr && decoration_mode_ == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}

void Window::toggle_full_screen()
{
    // What the compositor makes of it comes as a configure.
    full_screen_ = !full_screen_;
    if (frame_) {
        if (full_screen_)
            decorations_->library().set_full_screen(frame_.get(), nullptr);
        else
            decorations_->library().unset_full_screen(frame_.get());
        return;
    }
    if (full_screen_)
        xdg_toplevel_set_fullscreen(toplevel_.get(), nullptr);
    else
        xdg_toplevel_unset_fullscreen(toplevel_.get());
}

} // namespace wayland
