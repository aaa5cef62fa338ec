#include "platform/x11/window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "platform/x11/monitor.h"

namespace x11 {

namespace {

// _MOTIF_WM_HINTS: flags (decorations given), functions, decorations,
// input mode, status.
constexpr uint32_t motif_decorations_flag = 2;

// How many times full screen is asked for again after a map, at most: a
// window manager that refuses it is not asked for ever.
constexpr int max_asks = 3;
// How long a window manager is still before the window's place counts.
constexpr std::chrono::milliseconds settling_time{200};

// Out of full screen, the window is twice the 320 × 240 of a 4:3 monitor,
// centred on `monitor`.
pc::Area windowed_on(const pc::Area &monitor)
{
    constexpr int width = 640;
    constexpr int height = 480;
    return {monitor.x + (monitor.width - width) / 2, monitor.y + (monitor.height - height) / 2, width, height};
}

void set_property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format,
                  uint32_t count, const void *data)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
}

void set_text(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              std::string_view text)
{
    set_property(c, window, property, type, 8, static_cast<uint32_t>(text.size()), text.data());
}

// An invisible pointer: a cursor whose mask is empty.
xcb_cursor_t invisible_cursor(xcb_connection_t *c, xcb_window_t root)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, pixmap, root, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t black = 0;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &black);
    const xcb_rectangle_t dot{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &dot);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    return cursor;
}

// WM_NORMAL_HINTS with the position and size given by the program, so that
// a window manager puts the window where it was made: on its monitor.
void set_size_hints(xcb_connection_t *c, xcb_window_t window, const pc::Area &area)
{
    constexpr uint32_t us_position = 1, us_size = 2, p_position = 4, p_size = 8;
    std::array<uint32_t, 18> hints{};
    hints[0] = us_position | us_size | p_position | p_size;
    hints[1] = static_cast<uint32_t>(area.x);
    hints[2] = static_cast<uint32_t>(area.y);
    hints[3] = static_cast<uint32_t>(area.width);
    hints[4] = static_cast<uint32_t>(area.height);
    set_property(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints.size(), hints.data());
}

// Whether the middle of `window` lies in `monitor`.
bool holds_middle(const pc::Area &monitor, const pc::Area &window)
{
    const int x = window.x + window.width / 2;
    const int y = window.y + window.height / 2;
    return x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y && y < monitor.y + monitor.height;
}

} // namespace

Window::Window(const Connection &connection, bool monitors, const Visual &visual)
    : connection_(connection), monitors_(monitors), id_(xcb_generate_id(connection.get())),
      monitor_(monitor_under_pointer(connection, monitors)), width_(monitor_.width), height_(monitor_.height)
{
    xcb_connection_t *c = connection.get();
    const xcb_screen_t &screen = connection.screen();
    const Atoms &atoms = connection.atoms();

    // A visual other than the screen's own needs a colormap of its own,
    // even a true-colour one that never looks at it.
    if (!visual.screens_own) {
        colormap_ = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap_, screen.root, visual.id);
    }
    // No background: nothing is drawn before the first picture, and the
    // screen goes straight from what was there to it.
    const xcb_cursor_t cursor = invisible_cursor(c, screen.root);
    std::array<uint32_t, 5> values{
        XCB_BACK_PIXMAP_NONE,
        0,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
            XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_PROPERTY_CHANGE,
        cursor,
        0,
    };
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_CURSOR;
    if (colormap_ != XCB_NONE) {
        values[3] = colormap_;
        values[4] = cursor;
        mask |= XCB_CW_COLORMAP;
    }
    xcb_create_window(c, visual.depth, id_, screen.root, static_cast<int16_t>(monitor_.x),
                      static_cast<int16_t>(monitor_.y), static_cast<uint16_t>(monitor_.width),
                      static_cast<uint16_t>(monitor_.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual.id, mask,
                      values.data());
    xcb_free_cursor(c, cursor);

    set_text(c, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "diaporama");
    set_text(c, id_, atoms.net_wm_name, atoms.utf8_string, "diaporama");
    set_text(c, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string_view("diaporama\0diaporama", 19));
    const auto pid = static_cast<uint32_t>(getpid());
    set_property(c, id_, atoms.net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    set_property(c, id_, atoms.wm_protocols, XCB_ATOM_ATOM, 32, 1, &atoms.wm_delete_window);
    // WM_HINTS: input (the window takes the keyboard), normal state.
    const std::array<uint32_t, 9> wm_hints{1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
    set_property(c, id_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, wm_hints.size(), wm_hints.data());
    set_size_hints(c, id_, monitor_);
    // Full screen and undecorated from the first frame, where a window
    // manager maps it.
    set_property(c, id_, atoms.net_wm_state, XCB_ATOM_ATOM, 32, 1, &atoms.net_wm_state_fullscreen);
    set_decorated(false);
}

Window::~Window()
{
    xcb_destroy_window(connection_.get(), id_);
    if (colormap_ != XCB_NONE)
        xcb_free_colormap(connection_.get(), colormap_);
}

void Window::map() { xcb_map_window(connection_.get(), id_); }

void Window::mapped()
{
    if (!window_manager_runs()) {
        xcb_set_input_focus(connection_.get(), XCB_INPUT_FOCUS_POINTER_ROOT, id_, XCB_CURRENT_TIME);
        return;
    }
    asks_ = 0;
    asked_at_.reset();
    window_manager_moved();
}

void Window::window_manager_moved()
{
    // Not every window manager takes the full-screen state that the window
    // was mapped with as it should: sway's XWayland leaves it out (and
    // drops a request that comes before it has taken the window in),
    // awesome takes it but then moves the window below its bar. Most place
    // the window in a few steps, some of them (openbox, fluxbox) off its
    // monitor: where the window does not cover it once the window manager
    // has been still for a moment, full screen is asked for once more.
    if (full_screen_ && !remap_pending_ && asks_ < max_asks)
        placement_check_ = std::chrono::steady_clock::now() + settling_time;
}

bool Window::check_placement()
{
    if (!placement_check_ || std::chrono::steady_clock::now() < *placement_check_)
        return false;
    placement_check_.reset();
    if (!full_screen_ || remap_pending_)
        return true;
    const std::optional<pc::Area> placed = placed_area();
    if (placed == monitor_)
        return true;
    // Put back where it was when full screen was last asked for, the
    // window is where the window manager's own rule wants it (herbstluftwm
    // gives full screen on the focused monitor): it stays there.
    if (asked_at_ && asked_at_ == placed) {
        asks_ = max_asks;
        return true;
    }
    asked_at_ = placed;
    ask_full_screen_again(placed);
    return true;
}

void Window::ask_full_screen_again(const std::optional<pc::Area> &placed)
{
    // The EWMH way; where the state says it is there already, out of it
    // first, and in again once the window manager has taken it out (both
    // at once, awesome ends up out of it). Some window managers (jwm) make
    // a window full screen on the monitor that its frame was placed on,
    // not the pointer's: off that monitor, the window manager is told the
    // monitor where it says it can be (_NET_WM_FULLSCREEN_MONITORS), and
    // the window is moved there before it asks otherwise.
    ++asks_;
    move_first_ = placed && !holds_middle(monitor_, *placed) && !tell_full_screen_monitor();
    const xcb_atom_t full_screen = connection_.atoms().net_wm_state_fullscreen;
    if (full_screen_state()) {
        full_screen_again_ = true;
        change_state(false, full_screen, XCB_ATOM_NONE);
        return;
    }
    ask_full_screen();
}

void Window::ask_full_screen()
{
    if (std::exchange(move_first_, false))
        place(monitor_);
    change_state(true, connection_.atoms().net_wm_state_fullscreen, XCB_ATOM_NONE);
}

bool Window::tell_full_screen_monitor() const
{
    xcb_connection_t *c = connection_.get();
    const Atoms &atoms = connection_.atoms();
    const auto reply = connection_.reply<xcb_get_property_reply_t>(
        xcb_get_property(c, 0, connection_.screen().root, atoms.net_supported, XCB_ATOM_ATOM, 0, 1024));
    if (!reply)
        return false;
    const auto *supported = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const int index = monitor_index(connection_, monitors_, monitor_);
    if (index < 0 ||
        std::find(supported, supported + count, atoms.net_wm_fullscreen_monitors) == supported + count)
        return false;
    // EWMH: the monitors of the top, bottom, left and right edges, from a
    // normal program (1).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id_;
    message.type = atoms.net_wm_fullscreen_monitors;
    const auto monitor = static_cast<uint32_t>(index);
    message.data.data32[0] = monitor;
    message.data.data32[1] = monitor;
    message.data.data32[2] = monitor;
    message.data.data32[3] = monitor;
    message.data.data32[4] = 1;
    xcb_send_event(c, 0, connection_.screen().root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    return true;
}

std::optional<pc::Area> Window::placed_area() const
{
    xcb_connection_t *c = connection_.get();
    const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, id_);
    const xcb_translate_coordinates_cookie_t origin =
        xcb_translate_coordinates(c, id_, connection_.screen().root, 0, 0);
    const auto geometry = connection_.reply<xcb_get_geometry_reply_t>(size);
    const auto place = connection_.reply<xcb_translate_coordinates_reply_t>(origin);
    if (!geometry || !place)
        return std::nullopt;
    return pc::Area{place->dst_x, place->dst_y, geometry->width, geometry->height};
}

bool Window::configured(const xcb_configure_notify_event_t &event)
{
    if (event.window != id_)
        return false;
    // A window manager's own (ICCCM: sent, in root coordinates) says where
    // it has put the window.
    const bool sent = (event.response_type & 0x80) != 0;
    if (sent)
        window_manager_moved();
    if (event.width == width_ && event.height == height_)
        return false;
    width_ = event.width;
    height_ = event.height;
    return true;
}

bool Window::window_manager_runs() const
{
    // EWMH: the root names a window that names itself.
    xcb_connection_t *c = connection_.get();
    const xcb_atom_t check = connection_.atoms().net_supporting_wm_check;
    auto supporting = [&](xcb_window_t window) -> xcb_window_t {
        const auto reply = connection_.reply<xcb_get_property_reply_t>(
            xcb_get_property(c, 0, window, check, XCB_ATOM_WINDOW, 0, 1));
        if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply.get()) >= 4)
            return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
        return XCB_NONE;
    };
    const xcb_window_t manager = supporting(connection_.screen().root);
    return manager != XCB_NONE && supporting(manager) == manager;
}

void Window::set_decorated(bool decorated)
{
    const std::array<uint32_t, 5> hints{motif_decorations_flag, 0, decorated ? 1U : 0U, 0, 0};
    const xcb_atom_t motif = connection_.atoms().motif_wm_hints;
    set_property(connection_.get(), id_, motif, motif, 32, hints.size(), hints.data());
}

void Window::change_state(bool add, xcb_atom_t first, xcb_atom_t second)
{
    // EWMH: _NET_WM_STATE, remove (0) or add (1) one or two states, from a
    // normal program (1).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id_;
    message.type = connection_.atoms().net_wm_state;
    message.data.data32[0] = add ? 1 : 0;
    message.data.data32[1] = first;
    message.data.data32[2] = second;
    message.data.data32[3] = 1;
    xcb_send_event(connection_.get(), 0, connection_.screen().root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

void Window::place(const pc::Area &area)
{
    const std::array<uint32_t, 4> values{static_cast<uint32_t>(area.x), static_cast<uint32_t>(area.y),
                                         static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height)};
    xcb_configure_window(connection_.get(), id_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values.data());
}

void Window::toggle_full_screen()
{
    full_screen_ = !full_screen_;
    const pc::Area windowed = windowed_on(monitor_);
    if (!window_manager_runs()) {
        place(full_screen_ ? monitor_ : windowed);
        return;
    }
    if (!full_screen_) {
        // Decorated, out of full screen, then at the windowed size.
        windowed_size_pending_ = true;
        set_decorated(true);
        set_size_hints(connection_.get(), id_, windowed);
        const Atoms &atoms = connection_.atoms();
        change_state(false, atoms.net_wm_state_fullscreen, XCB_ATOM_NONE);
        // A window made at the monitor's size is maximized too, for some
        // (kwin), which would keep it at that size.
        change_state(false, atoms.net_wm_state_maximized_vert, atoms.net_wm_state_maximized_horz);
        place(windowed);
        return;
    }
    // Back to full screen the way the window came to it first, which every
    // window manager handles alike: withdrawn (ICCCM: unmapped, and a
    // synthetic UnmapNotify to the root), then mapped again full screen
    // and undecorated once the window manager has let it go. Asked to go
    // full screen from a decorated window instead, mutter kept showing
    // the small window, shrunken.
    windowed_size_pending_ = false;
    remap_pending_ = true;
    xcb_unmap_window(connection_.get(), id_);
    xcb_unmap_notify_event_t unmapped{};
    unmapped.response_type = XCB_UNMAP_NOTIFY;
    unmapped.event = connection_.screen().root;
    unmapped.window = id_;
    xcb_send_event(connection_.get(), 0, connection_.screen().root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&unmapped));
}

void Window::map_full_screen()
{
    remap_pending_ = false;
    const Atoms &atoms = connection_.atoms();
    set_property(connection_.get(), id_, atoms.net_wm_state, XCB_ATOM_ATOM, 32, 1, &atoms.net_wm_state_fullscreen);
    set_decorated(false);
    set_size_hints(connection_.get(), id_, monitor_);
    place(monitor_);
    map();
}

bool Window::withdrawn() const
{
    xcb_connection_t *c = connection_.get();
    const xcb_atom_t wm_state = connection_.atoms().wm_state;
    const auto reply =
        connection_.reply<xcb_get_property_reply_t>(xcb_get_property(c, 0, id_, wm_state, wm_state, 0, 1));
    return !reply || xcb_get_property_value_length(reply.get()) < 4 ||
           *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == 0;
}

bool Window::full_screen_state() const
{
    xcb_connection_t *c = connection_.get();
    const Atoms &atoms = connection_.atoms();
    const auto reply = connection_.reply<xcb_get_property_reply_t>(
        xcb_get_property(c, 0, id_, atoms.net_wm_state, XCB_ATOM_ATOM, 0, 32));
    if (!reply)
        return false;
    const auto *states = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(states, states + count, atoms.net_wm_state_fullscreen) != states + count;
}

bool Window::property_changed(const xcb_property_notify_event_t &event)
{
    if (event.window != id_)
        return false;
    // The window manager let the window go (ICCCM: it removes WM_STATE,
    // or sets it to Withdrawn).
    if (event.atom == connection_.atoms().wm_state) {
        if (remap_pending_ && (event.state == XCB_PROPERTY_DELETE || withdrawn()))
            map_full_screen();
        return false;
    }
    if (event.atom != connection_.atoms().net_wm_state)
        return false;
    if (full_screen_again_ && full_screen_ && !full_screen_state()) {
        full_screen_again_ = false;
        ask_full_screen();
        return true;
    }
    window_manager_moved();
    // Some window managers (mutter) give the window back its size from
    // before full screen once they have left it: the windowed size again,
    // after that.
    if (!windowed_size_pending_ || full_screen_state())
        return true;
    windowed_size_pending_ = false;
    place(windowed_on(monitor_));
    return true;
}

void Window::monitors_changed()
{
    const pc::Area monitor =
        monitor_at(connection_, monitors_, monitor_.x + monitor_.width / 2, monitor_.y + monitor_.height / 2);
    if (monitor == monitor_)
        return;
    monitor_ = monitor;
    if (full_screen_ && !window_manager_runs())
        place(monitor_);
}

} // namespace x11
