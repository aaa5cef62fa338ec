// The show's window: full screen on the monitor under the pointer from its
// first frame (asked of a window manager before it is mapped and again
// after, and made at that monitor's size so that it covers it where none
// runs), titled and classed "diaporama", without a pointer; and Alt+Enter's
// switch to a 640 × 480 window with the window manager's decorations, and
// back.
#ifndef PLATFORM_X11_WINDOW_H
#define PLATFORM_X11_WINDOW_H

#include <chrono>
#include <optional>
#include <xcb/xcb.h>

#include "platform/pc/screen_geometry.h"
#include "platform/x11/connection.h"
#include "platform/x11/drawing.h"

namespace x11 {

class Window {
public:
    Window(const Connection &connection, bool monitors, const Visual &visual);
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    ~Window();

    [[nodiscard]] xcb_window_t id() const { return id_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

    void map();
    // The server mapped it: where no window manager hands out the keyboard,
    // the window takes it (and gives it back to the pointer when it goes);
    // under one, full screen is asked for again.
    void mapped();
    void toggle_full_screen();

    // The window's own events; true when its size changed.
    bool configured(const xcb_configure_notify_event_t &event);
    // True when the window manager changed the window's state: a window
    // manager that composites may want it drawn anew then.
    bool property_changed(const xcb_property_notify_event_t &event);
    // The monitors changed: full screen follows the monitor it is on.
    void monitors_changed();
    // When the window's place under a window manager is to be looked at
    // next, if it is; and the look, once that time has come (true then).
    [[nodiscard]] const std::optional<std::chrono::steady_clock::time_point> &placement_check() const
    {
        return placement_check_;
    }
    bool check_placement();

private:
    [[nodiscard]] bool window_manager_runs() const;
    void set_decorated(bool decorated);
    void change_state(bool add, xcb_atom_t first, xcb_atom_t second);
    void place(const pc::Area &area);
    void map_full_screen();
    [[nodiscard]] bool full_screen_state() const;
    // Where the window is on the screen now, if the server says.
    [[nodiscard]] std::optional<pc::Area> placed_area() const;
    void window_manager_moved();
    void ask_full_screen_again(const std::optional<pc::Area> &placed);
    void ask_full_screen();
    // The window manager told which monitor full screen is on, where it
    // says it takes that (false otherwise).
    [[nodiscard]] bool tell_full_screen_monitor() const;
    [[nodiscard]] bool withdrawn() const;

    const Connection &connection_;
    bool monitors_;
    xcb_window_t id_;
    xcb_colormap_t colormap_ = XCB_NONE;
    pc::Area monitor_;
    int width_;
    int height_;
    bool full_screen_ = true;
    // Leaving full screen under a window manager: the size to take once it
    // has given up the full-screen state (it restores its own idea first).
    bool windowed_size_pending_ = false;
    // Back to full screen under a window manager: withdrawn, to be mapped
    // again full screen once the window manager has let it go.
    bool remap_pending_ = false;
    // Mapped out of place with the full-screen state: to be asked for it
    // again once the window manager has taken that state away.
    bool full_screen_again_ = false;
    // Asking for it again, the window is to be moved to its monitor first.
    bool move_first_ = false;
    // How many times full screen was asked for again since the map.
    int asks_ = 0;
    // Where the window was when full screen was last asked for again.
    std::optional<pc::Area> asked_at_;
    std::optional<std::chrono::steady_clock::time_point> placement_check_;
};

} // namespace x11

#endif
