// The monitor that the show covers: the one holding the pointer, as RandR
// 1.5 lists monitors (one output may be split into several, as docks and
// some drivers do); the whole screen where the server lists none.
#ifndef PLATFORM_X11_MONITOR_H
#define PLATFORM_X11_MONITOR_H

#include "platform/pc/screen_geometry.h"
#include "platform/x11/connection.h"

namespace x11 {

// Whether the server has RandR 1.5's monitors; asked once, when the window
// opens, which also lets monitor changes be selected.
bool has_monitors(const Connection &connection);

// The monitor holding the point (x, y) of the screen, or the first one.
pc::Area monitor_at(const Connection &connection, bool monitors, int x, int y);
pc::Area monitor_under_pointer(const Connection &connection, bool monitors);
// Where that monitor comes in RandR's list, which is the order of
// Xinerama's screens that window managers count monitors by; -1 where it
// is not there.
int monitor_index(const Connection &connection, bool monitors, const pc::Area &monitor);

} // namespace x11

#endif
