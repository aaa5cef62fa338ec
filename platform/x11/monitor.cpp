/*
 * Finds the rectangle of the monitor to cover by asking the server for its RandR monitor list anew
 * on each lookup. The caller keeps the answer of has_monitors and passes it back as `monitors`;
 * when it is false, no RandR request is sent and the whole screen stands in. A failed reply is
 * treated the same way.
 */
#include "platform/x11/monitor.h"

#include <xcb/randr.h>

namespace x11 {

bool has_monitors(const Connection &connection)
{
    // Checked before any RandR request, because xcb shuts the connection down when a request
    // belongs to an extension the server lacks.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection.get(), &xcb_randr_id);
    if (randr == nullptr || randr->present == 0)
        return false;
    const auto version =
        connection.reply<xcb_randr_query_version_reply_t>(xcb_randr_query_version(connection.get(), 1, 5));
    return version && (version->major_version > 1 || version->minor_version >= 5);
}

pc::Area monitor_at(const Connection &connection, bool monitors, int x, int y)
{
    const xcb_screen_t &screen = connection.screen();
    pc::Area found{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    if (!monitors)
        return found;
    const auto reply =
        connection.reply<xcb_randr_get_monitors_reply_t>(xcb_randr_get_monitors(connection.get(), screen.root, 1));
    if (!reply)
        return found;
    bool first = true;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t &monitor = *it.data;
        const pc::Area area{monitor.x, monitor.y, monitor.width, monitor.height};
        // The right and bottom edges are outside: with two 1920-wide monitors side by side, x =
        // 1920 fails the first and falls in the second.
        const bool holds = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
        // An empty list leaves the whole screen in `found`.
        if (first || holds)
            found = area;
        first = false;
        if (holds)
            break;
    }
    return found;
}

// Position and size must both match exactly, so an area kept from before a layout change can give
// -1.
int monitor_index(const Connection &connection, bool monitors, const pc::Area &monitor)
{
    if (!monitors)
        return -1;
    const xcb_screen_t &screen = connection.screen();
    const auto reply =
        connection.reply<xcb_randr_get_monitors_reply_t>(xcb_randr_get_monitors(connection.get(), screen.root, 1));
    if (!reply)
        return -1;
    int index = 0;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it), ++index)
        if (pc::Area{it.data->x, it.data->y, it.data->width, it.data->height} == monitor)
            return index;
    return -1;
}

pc::Area monitor_under_pointer(const Connection &connection, bool monitors)
{
    const auto pointer =
        connection.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection.get(), connection.screen().root));
    // Without a reply, the monitor at the screen's origin is looked up.
    const int x = pointer ? pointer->root_x : 0;
    const int y = pointer ? pointer->root_y : 0;
    return monitor_at(connection, monitors, x, y);
}

} // namespace x11
