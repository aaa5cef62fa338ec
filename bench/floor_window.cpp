// The floor for the show's first picture: the least an X11 program can do
// to show a 320 × 200 picture full screen as the show does. It connects,
// makes a window at the screen's size, uploads the picture (320 × 200 ×
// 4 bytes, read from a file) and lets the server scale it with RENDER, in
// the show's two sharp steps (a whole nearest-neighbour factor, then the
// bilinear fraction), black around its 4:3 area; then waits for a key.
//
//   floor_window PICTURE.xrgb
//
// No keymap, no window manager hints, no monitors: what is left of the
// show's cost above it is the show's own.
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pc/screen_geometry.h"

namespace {

// Control runs straight through main: the file's pixels go into a pixmap on the server, one
// composite enlarges them into an intermediate pixmap, and a second one brings that to its final
// size in the window. The helpers serve both composites, one finding the pixel format for the
// pictures, the other setting a picture's transform and filter. The server handles requests in the
// order sent, so each resource is created before a request names it. Drawing happens once, ahead
// of the event loop.
constexpr int width = 320;
constexpr int height = 200;

// Searches the server's nested reply (screens, their depths, their visuals) for the format paired
// with this visual id; XCB_NONE comes back if no entry matches. Waiting for the reply costs a
// round trip.
xcb_render_pictformat_t visual_format(xcb_connection_t *c, xcb_visualid_t visual)
{
    xcb_render_query_pict_formats_reply_t *formats =
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    xcb_render_pictformat_t found = XCB_NONE;
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats); screen.rem > 0;
         xcb_render_pictscreen_next(&screen))
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem > 0;
             xcb_render_pictdepth_next(&depth))
            for (auto pv = xcb_render_pictdepth_visuals_iterator(depth.data); pv.rem > 0;
                 xcb_render_pictvisual_next(&pv))
                if (pv.data->visual == visual)
                    found = pv.data->format;
    // The iterators point into the reply, so it can be freed only after the walk; the caller of an
    // xcb reply function owns the memory.
    std::free(formats);
    return found;
}

// RENDER's 16.16 fixed point: 0.25 becomes 16384. The cast truncates, so the added half rounds to
// nearest, for values that are not negative.
xcb_render_fixed_t fixed(double value) { return static_cast<xcb_render_fixed_t>(value * 65536.0 + 0.5); }

// The transform maps destination positions back to source positions, so x and y are the inverse of
// the enlargement: 0.25 makes the picture four times as large.
void scale(xcb_connection_t *c, xcb_render_picture_t picture, double x, double y, const char *filter)
{
    xcb_render_set_picture_transform(c, picture, {fixed(x), 0, 0, 0, fixed(y), 0, 0, 0, fixed(1)});
    xcb_render_set_picture_filter(c, picture, static_cast<uint16_t>(std::strlen(filter)), filter, 0, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::vector<uint8_t> pixels(std::size_t{width} * height * 4);
    FILE *file = std::fopen(argv[1], "rb");
    // A file shorter than 256000 bytes is refused; bytes beyond that are ignored.
    if (file == nullptr || std::fread(pixels.data(), 1, pixels.size(), file) != pixels.size())
        return 1;
    std::fclose(file);

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c) != 0)
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int screen_width = screen->width_in_pixels;
    const int screen_height = screen->height_in_pixels;
    const xcb_window_t window = xcb_generate_id(c);
    // The values must stand in the order of their mask bits, back pixmap before event mask. With
    // no background, the server does not paint the window before the picture arrives.
    const std::array<uint32_t, 2> values{XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<uint16_t>(screen_width),
                      static_cast<uint16_t>(screen_height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values.data());
    xcb_map_window(c, window);

    const xcb_render_pictformat_t format = visual_format(c, screen->root_visual);
    const xcb_pixmap_t source = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, source, window, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, source, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source, gc, width, height, 0, 0, 0, 24,
                  static_cast<uint32_t>(pixels.size()), pixels.data());

    const pc::Area area = pc::screen_area(screen_width, screen_height);
    const pc::SharpScale across{width, area.width};
    const pc::SharpScale down{height, area.height};
    const xcb_render_picture_t source_picture = xcb_generate_id(c);
    xcb_render_create_picture(c, source_picture, source, format, 0, nullptr);
    const xcb_render_picture_t window_picture = xcb_generate_id(c);
    xcb_render_create_picture(c, window_picture, window, format, 0, nullptr);
    const xcb_pixmap_t intermediate = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, intermediate, window, static_cast<uint16_t>(across.intermediate()),
                      static_cast<uint16_t>(down.intermediate()));
    const xcb_render_picture_t intermediate_picture = xcb_generate_id(c);
    const uint32_t pad = XCB_RENDER_REPEAT_PAD;
    // Bilinear samples at the border reach past the last pixel; padding repeats the edge there,
    // where transparent black would otherwise blend in.
    xcb_render_create_picture(c, intermediate_picture, intermediate, format, XCB_RENDER_CP_REPEAT, &pad);

    scale(c, source_picture, 1.0 / across.whole_factor(), 1.0 / down.whole_factor(), "nearest");
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, source_picture, XCB_NONE, intermediate_picture, 0, 0, 0, 0, 0,
                         0, static_cast<uint16_t>(across.intermediate()),
                         static_cast<uint16_t>(down.intermediate()));
    // What is left after the whole step: 1280 intermediate pixels across an area of 1440 would
    // give about 0.889 source pixels per step.
    scale(c, intermediate_picture, static_cast<double>(across.intermediate()) / area.width,
          static_cast<double>(down.intermediate()) / area.height, "bilinear");
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, intermediate_picture, XCB_NONE, window_picture, 0, 0, 0, 0,
                         static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                         static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height));
    // The right bar takes whatever width remains: on a 1920 wide screen, an area 1440 wide at x
    // 240 leaves 240 pixels from x 1680.
    const std::array<xcb_rectangle_t, 2> bars{{
        {0, 0, static_cast<uint16_t>(area.x), static_cast<uint16_t>(screen_height)},
        {static_cast<int16_t>(area.x + area.width), 0, static_cast<uint16_t>(screen_width - area.x - area.width),
         static_cast<uint16_t>(screen_height)},
    }};
    if (area.x > 0)
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, window_picture, {0, 0, 0, 0xFFFF}, 2, bars.data());
    // Requests may still sit in xcb's buffer, and waiting for an event does not send them.
    xcb_flush(c);

    // A null event means the connection broke, which ends the loop just as a key does.
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        const bool key = (event->response_type & 0x7F) == XCB_KEY_PRESS;
        std::free(event);
        if (key)
            break;
    }
    // Closing the connection makes the server release the window, pixmaps and pictures, so none is
    // freed singly.
    xcb_disconnect(c);
    return 0;
}
