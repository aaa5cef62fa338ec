#include "platform/wayland/connection.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/environment.h"
#include "platform/posix/signal_wait.h"
#include "platform/wayland/display_wait.h"

namespace wayland {

namespace {

// The versions the window uses: wl_surface.set_buffer_scale and
// damage_buffer need 4, wl_seat's repeat_info 4 and release 5, wl_output's
// scale 2.
constexpr uint32_t compositor_version = 4;
constexpr uint32_t seat_version = 5;
constexpr uint32_t output_version = 2;
// xdg-shell 2 tells a tiled window's states; configure_bounds (4) is not
// wanted.
constexpr uint32_t wm_base_version = 2;

// Binds at the lower of the two versions, since asking for more than is offered is a protocol
// error: offered 6 and wanted 4 gives 4, offered 1 and wanted 2 gives 1. The caller that needs a
// minimum must check it first. The Proxy returned owns the object.
template <typename T>
Proxy<T> bind(wl_registry *registry, uint32_t name, const wl_interface &interface, uint32_t offered,
              uint32_t wanted)
{
    void *bound = wl_registry_bind(registry, name, &interface, std::min(offered, wanted));
    return Proxy<T>(static_cast<T *>(bound));
}

void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<Connection *>(data)->add_global(registry, name, interface, version);
}

void on_global_remove(void *data, wl_registry * /*registry*/, uint32_t name)
{
    static_cast<Connection *>(data)->remove_global(name);
}

constexpr wl_registry_listener registry_listener{on_global, on_global_remove};

// The compositor asks whether the show is still alive.
void on_ping(void * /*data*/, xdg_wm_base *wm_base, uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }

constexpr xdg_wm_base_listener wm_base_listener{on_ping};

void on_output_geometry(void * /*data*/, wl_output * /*output*/, int32_t /*x*/, int32_t /*y*/,
                        int32_t /*physical_width*/, int32_t /*physical_height*/, int32_t /*subpixel*/,
                        const char * /*make*/, const char * /*model*/, int32_t /*transform*/)
{
}
void on_output_mode(void *data, wl_output * /*output*/, uint32_t flags, int32_t width, int32_t height,
                    int32_t /*refresh*/)
{
    // An output may list several modes; only the current one counts, and a later change of mode
    // overwrites it.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        static_cast<Output *>(data)->width = width;
        static_cast<Output *>(data)->height = height;
    }
}
void on_output_done(void * /*data*/, wl_output * /*output*/) {}
void on_output_scale(void *data, wl_output * /*output*/, int32_t factor)
{
    // A factor of zero or less becomes 1, so the scale is at least 1 for whoever multiplies or
    // divides by it.
    static_cast<Output *>(data)->scale = std::max(factor, 1);
}

// Version 2: the name and description events of version 4 never come.
void on_logical_position(void * /*data*/, zxdg_output_v1 * /*output*/, int32_t /*x*/, int32_t /*y*/) {}
void on_logical_size(void *data, zxdg_output_v1 * /*output*/, int32_t width, int32_t height)
{
    static_cast<Output *>(data)->logical_width = width;
    static_cast<Output *>(data)->logical_height = height;
}
void on_xdg_output_done(void * /*data*/, zxdg_output_v1 * /*output*/) {}
void on_xdg_output_name(void * /*data*/, zxdg_output_v1 * /*output*/, const char * /*name*/) {}
void on_xdg_output_description(void * /*data*/, zxdg_output_v1 * /*output*/, const char * /*text*/) {}

constexpr zxdg_output_v1_listener xdg_output_listener{on_logical_position, on_logical_size, on_xdg_output_done,
                                                      on_xdg_output_name, on_xdg_output_description};

constexpr wl_output_listener output_listener{
    on_output_geometry,
    on_output_mode,
    on_output_done,
    on_output_scale,
    nullptr, // name, of version 4: never sent to version 2
    nullptr, // description, likewise
};

// What libwayland last had to say: it would write it on standard error
// itself, where only the show speaks; the show's own line tells it.
std::string library_message;

void on_library_message(const char *format, va_list arguments)
{
    // A longer message is cut at 511 characters; vsnprintf still ends it with a null.
    std::array<char, 512> text{};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    std::string_view message(text.data());
    if (message.starts_with("error: "))
        message.remove_prefix(7);
    // The text ends up in parentheses inside another sentence, so its own ending goes: "error: no
    // socket.\n" becomes "no socket".
    while (!message.empty() && (message.back() == '\n' || message.back() == '.'))
        message.remove_suffix(1);
    library_message = message;
}

} // namespace

std::string with_library_message(std::string reason)
{
    if (!library_message.empty())
        reason += " (" + library_message + ")";
    // Emptied once told, so that an old message is not added to a later, unrelated reason.
    library_message.clear();
    return reason;
}

std::unique_ptr<Connection> Connection::open(std::string &error)
{
    wl_log_set_handler_client(on_library_message);
    // A socket handed over (WAYLAND_SOCKET) is used as it is.
    if (!posix::environment_set("WAYLAND_SOCKET")) {
        const char *name = std::getenv("WAYLAND_DISPLAY");
        if (name == nullptr || *name == '\0') {
            error = "pas de compositeur Wayland (WAYLAND_DISPLAY)";
            return nullptr;
        }
        // A socket's name is looked up in XDG_RUNTIME_DIR: without it,
        // libwayland would say so on standard error itself.
        if (name[0] != '/' && !posix::environment_set("XDG_RUNTIME_DIR")) {
            error = "pas de compositeur Wayland: XDG_RUNTIME_DIR manque pour trouver WAYLAND_DISPLAY";
            return nullptr;
        }
    }
    Proxy<wl_display> connected(wl_display_connect(nullptr));
    if (connected == nullptr) {
        error = with_library_message("pas de compositeur Wayland à WAYLAND_DISPLAY");
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(std::move(connected)));
    wl_display *display = connection->display();
    connection->registry_.reset(wl_display_get_registry(display));
    wl_registry_add_listener(connection->registry_.get(), &registry_listener, connection.get());
    // The first round trip gives the globals, the second what they tell
    // when bound (the outputs' scales, the seat's keyboard), both within
    // the time a compositor has to answer.
    const posix::SignalWait signals{};
    const Deadline deadline = std::chrono::steady_clock::now() + answer_patience;
    for (int trips = 0; trips < 2;) {
        switch (round_trip(display, signals, deadline)) {
        case RoundTrip::done:
            ++trips;
            continue;
        case RoundTrip::interrupted:
            if (posix::end_requested())
                pc::end_show();
            continue; // another signal: the same round trip again
        case RoundTrip::lost:
            error = with_library_message("le compositeur Wayland à WAYLAND_DISPLAY a rompu la connexion");
            return nullptr;
        case RoundTrip::late:
            error = "le compositeur Wayland à WAYLAND_DISPLAY ne répond pas (rien en " +
                    std::to_string(answer_patience.count()) + " s)";
            return nullptr;
        }
    }
    if (connection->compositor_ == nullptr || connection->shm_ == nullptr || connection->wm_base_ == nullptr) {
        error = "le compositeur Wayland n'offre pas de fenêtres xdg-shell en mémoire partagée";
        return nullptr;
    }
    return connection;
}

Connection::Connection(Proxy<wl_display> display) : display_(std::move(display)) {}

void Connection::add_global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    const std::string_view kind(interface);
    if (kind == wl_seat_interface.name)
        add_seat(registry, name, version);
    else if (kind == wl_output_interface.name)
        add_output(registry, name, version);
    else
        bind_first(registry, name, kind, version);
}

void Connection::add_seat(wl_registry *registry, uint32_t name, uint32_t version)
{
    // The first seat; a compositor with more gives the first the focus.
    if (seat_ || version < seat_version)
        return;
    seat_name_ = name;
    seat_ = std::make_unique<Seat>(bind<wl_seat>(registry, name, wl_seat_interface, version, seat_version));
}

void Connection::add_output(wl_registry *registry, uint32_t name, uint32_t version)
{
    if (version < output_version)
        return;
    Output &output = outputs_.emplace_back();
    output.name = name;
    output.output = bind<wl_output>(registry, name, wl_output_interface, version, output_version);
    wl_output_add_listener(output.output.get(), &output_listener, &output);
    describe(output);
}

void Connection::bind_first(wl_registry *registry, uint32_t name, std::string_view kind, uint32_t version)
{
    if (kind == wl_compositor_interface.name && compositor_ == nullptr) {
        if (version >= compositor_version)
            compositor_ =
                bind<wl_compositor>(registry, name, wl_compositor_interface, version, compositor_version);
    } else if (kind == wl_shm_interface.name && shm_ == nullptr) {
        shm_ = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (kind == xdg_wm_base_interface.name && wm_base_ == nullptr) {
        wm_base_ = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, wm_base_version);
        xdg_wm_base_add_listener(wm_base_.get(), &wm_base_listener, nullptr);
    } else if (kind == wp_viewporter_interface.name && viewporter_ == nullptr) {
        viewporter_ = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (kind == wp_fractional_scale_manager_v1_interface.name && fractional_scale_ == nullptr) {
        fractional_scale_ = bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (kind == zxdg_output_manager_v1_interface.name && output_manager_ == nullptr) {
        output_manager_ =
            bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 2);
        for (Output &output : outputs_)
            describe(output);
    } else if (kind == zxdg_decoration_manager_v1_interface.name && decorations_ == nullptr) {
        decorations_ =
            bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    }
}

void Connection::remove_global(uint32_t name)
{
    if (seat_ && name == seat_name_) {
        // With seat_ null again, a seat announced later can take its place.
        seat_.reset();
        return;
    }
    // Erasing an output destroys its proxies and with them their listeners, so no event reaches
    // the freed element. The name of any other global matches nothing.
    std::erase_if(outputs_, [name](const Output &output) { return output.name == name; });
}

void Connection::describe(Output &output)
{
    if (output_manager_ == nullptr || output.xdg_output != nullptr)
        return;
    output.xdg_output.reset(zxdg_output_manager_v1_get_xdg_output(output_manager_.get(), output.output.get()));
    zxdg_output_v1_add_listener(output.xdg_output.get(), &xdg_output_listener, &output);
}

} // namespace wayland
