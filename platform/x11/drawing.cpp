#include "platform/x11/drawing.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"

namespace x11 {

namespace {

const xcb_visualtype_t *root_visual(const xcb_screen_t &screen)
{
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0;
         xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual))
            if (visual.data->visual_id == screen.root_visual)
                return visual.data;
    return nullptr;
}

// The shift of an 8-bit channel's mask, or -1 where it is not 8 bits.
int channel_shift(uint32_t mask)
{
    if (mask == 0)
        return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xFF ? shift : -1;
}

xcb_render_pictformat_t visual_format(const Connection &connection, xcb_visualid_t visual)
{
    const auto formats =
        connection.reply<xcb_render_query_pict_formats_reply_t>(xcb_render_query_pict_formats(connection.get()));
    if (!formats)
        return XCB_NONE;
    xcb_render_pictformat_t found = XCB_NONE;
    for (xcb_render_pictscreen_iterator_t screen = xcb_render_query_pict_formats_screens_iterator(formats.get());
         screen.rem > 0 && found == XCB_NONE; xcb_render_pictscreen_next(&screen))
        for (xcb_render_pictdepth_iterator_t depth = xcb_render_pictscreen_depths_iterator(screen.data);
             depth.rem > 0 && found == XCB_NONE; xcb_render_pictdepth_next(&depth))
            for (xcb_render_pictvisual_iterator_t pictvisual = xcb_render_pictdepth_visuals_iterator(depth.data);
                 pictvisual.rem > 0; xcb_render_pictvisual_next(&pictvisual))
                if (pictvisual.data->visual == visual) {
                    found = pictvisual.data->format;
                    break;
                }
    return found;
}

// Of scales, which are not negative: adding a half rounds to nearest.
xcb_render_fixed_t fixed(double value)
{
    return static_cast<xcb_render_fixed_t>(value * 65536.0 + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

// A picture's transform maps window coordinates to its own: a scale by
// (x, y) shows it `1 / x` times as wide.
void set_scale(xcb_connection_t *connection, xcb_render_picture_t picture, double x, double y)
{
    const xcb_render_transform_t transform{fixed(x), 0, 0, 0, fixed(y), 0, 0, 0, fixed(1)};
    xcb_render_set_picture_transform(connection, picture, transform);
}

// `numerator / denominator` in the server's 16.16 fixed point, rounded up.
xcb_render_fixed_t fixed_up(int64_t numerator, int64_t denominator)
{
    return static_cast<xcb_render_fixed_t>((numerator * 65536 + denominator - 1) / denominator);
}

void set_filter(xcb_connection_t *connection, xcb_render_picture_t picture, const char *filter)
{
    xcb_render_set_picture_filter(connection, picture, static_cast<uint16_t>(std::strlen(filter)), filter, 0,
                                  nullptr);
}

constexpr bool little_endian_client = std::endian::native == std::endian::little;

} // namespace

uint32_t PixelFormat::pixel(uint8_t r, uint8_t g, uint8_t b) const
{
    const uint32_t value = (uint32_t{r} << red_shift) | (uint32_t{g} << green_shift) | (uint32_t{b} << blue_shift);
    return swap_bytes ? __builtin_bswap32(value) : value;
}

std::unique_ptr<Drawing> Drawing::open(const Connection &connection, xcb_window_t window, std::string &error)
{
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(connection.get(), &xcb_render_id);
    if (render == nullptr || render->present == 0) {
        error = "le serveur X n'a pas l'extension RENDER";
        return nullptr;
    }
    const xcb_visualtype_t *visual = root_visual(connection.screen());
    const int red = visual != nullptr ? channel_shift(visual->red_mask) : -1;
    const int green = visual != nullptr ? channel_shift(visual->green_mask) : -1;
    const int blue = visual != nullptr ? channel_shift(visual->blue_mask) : -1;
    const xcb_render_pictformat_t format =
        visual != nullptr ? visual_format(connection, visual->visual_id) : XCB_NONE;
    if (connection.screen().root_depth != 24 || visual == nullptr ||
        visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || red < 0 || green < 0 || blue < 0 || format == XCB_NONE) {
        error = "l'écran X n'est pas en couleurs vraies sur 24 bits";
        return nullptr;
    }
    const bool server_little = xcb_get_setup(connection.get())->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    return std::unique_ptr<Drawing>(
        new Drawing(connection, window, format, {red, green, blue, server_little != little_endian_client}));
}

Drawing::Drawing(const Connection &connection, xcb_window_t window, xcb_render_pictformat_t format,
                 PixelFormat pixels)
    : connection_(connection), format_(format), pixels_(pixels), gc_(xcb_generate_id(connection.get())),
      screen_pixmap_(xcb_generate_id(connection.get())), screen_picture_(xcb_generate_id(connection.get())),
      window_picture_(xcb_generate_id(connection.get())),
      band_(static_cast<std::size_t>(pc::screen_width * band_rows))
{
    xcb_connection_t *c = connection.get();
    xcb_create_pixmap(c, 24, screen_pixmap_, window, pc::screen_width, pc::screen_height);
    xcb_create_gc(c, gc_, screen_pixmap_, 0, nullptr);
    xcb_render_create_picture(c, screen_picture_, screen_pixmap_, format_, 0, nullptr);
    xcb_render_create_picture(c, window_picture_, window, format_, 0, nullptr);
}

Drawing::~Drawing()
{
    xcb_connection_t *c = connection_.get();
    if (intermediate_picture_ != XCB_NONE) {
        xcb_render_free_picture(c, intermediate_picture_);
        xcb_free_pixmap(c, intermediate_pixmap_);
    }
    xcb_render_free_picture(c, window_picture_);
    xcb_render_free_picture(c, screen_picture_);
    xcb_free_gc(c, gc_);
    xcb_free_pixmap(c, screen_pixmap_);
}

void Drawing::draw(int window_width, int window_height)
{
    upload();
    const pc::Area area = pc::screen_area(window_width, window_height);
    if (area.width > 0 && area.height > 0)
        scale_into(area);
    fill_around(area, window_width, window_height);
}

void Drawing::upload()
{
    const pc::Frame frame;
    std::array<uint32_t, pc::Dac::register_count> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const pc::Rgb colour = frame.colours()[i];
        pixels[i] = pixels_.pixel(colour.r, colour.g, colour.b);
    }
    // A band of rows at a time: each band is sent before the next is
    // converted, so that the show never holds the whole screen twice.
    constexpr auto row_bytes = std::size_t{pc::screen_width} * sizeof(uint32_t);
    const std::size_t request_bytes = std::size_t{xcb_get_setup(connection_.get())->maximum_request_length} * 4;
    const int band = std::clamp(static_cast<int>((request_bytes - 32) / row_bytes), 1, band_rows);
    for (int row = 0; row < pc::screen_height; row += band) {
        const int rows = std::min(band, pc::screen_height - row);
        const std::size_t first = static_cast<std::size_t>(row) * pc::screen_width;
        const std::size_t count = static_cast<std::size_t>(rows) * pc::screen_width;
        for (std::size_t i = 0; i < count; ++i)
            band_[i] = pixels[pc::display_memory[first + i]];
        xcb_put_image(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen_pixmap_, gc_, pc::screen_width,
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(row), 0, 24,
                      static_cast<uint32_t>(count * sizeof(uint32_t)),
                      reinterpret_cast<const uint8_t *>(band_.data()));
    }
}

void Drawing::make_intermediate(int width, int height)
{
    if (width == intermediate_width_ && height == intermediate_height_)
        return;
    xcb_connection_t *c = connection_.get();
    if (intermediate_picture_ != XCB_NONE) {
        xcb_render_free_picture(c, intermediate_picture_);
        xcb_free_pixmap(c, intermediate_pixmap_);
    }
    intermediate_pixmap_ = xcb_generate_id(c);
    intermediate_picture_ = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, intermediate_pixmap_, screen_pixmap_, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height));
    // Bilinear filtering at the edges takes the edge, not what lies beyond.
    const uint32_t repeat = XCB_RENDER_REPEAT_PAD;
    xcb_render_create_picture(c, intermediate_picture_, intermediate_pixmap_, format_, XCB_RENDER_CP_REPEAT,
                              &repeat);
    set_filter(c, intermediate_picture_, "bilinear");
    intermediate_width_ = width;
    intermediate_height_ = height;
}

void Drawing::scale_into(const pc::Area &area)
{
    xcb_connection_t *c = connection_.get();
    const pc::SharpScale across{pc::screen_width, area.width};
    const pc::SharpScale down{pc::screen_height, area.height};
    const auto width = static_cast<uint16_t>(area.width);
    const auto height = static_cast<uint16_t>(area.height);
    set_filter(c, screen_picture_, "nearest");

    if (across.intermediate() == area.width && down.intermediate() == area.height) {
        // A whole scale: nearest-neighbour is all there is.
        set_scale(c, screen_picture_, 1.0 / across.whole_factor(), 1.0 / down.whole_factor());
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, screen_picture_, XCB_NONE, window_picture_, 0, 0, 0, 0,
                             static_cast<int16_t>(area.x), static_cast<int16_t>(area.y), width, height);
        return;
    }
    make_intermediate(across.intermediate(), down.intermediate());
    set_scale(c, screen_picture_, 1.0 / across.whole_factor(), 1.0 / down.whole_factor());
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, screen_picture_, XCB_NONE, intermediate_picture_, 0, 0, 0, 0,
                         0, 0, static_cast<uint16_t>(intermediate_width_),
                         static_cast<uint16_t>(intermediate_height_));
    // The bilinear step, tile by tile. The server holds the transform to
    // 1/65536 and its filter weighs in steps of 1/128, taken by truncation:
    // a display pixel that shows one intermediate pixel whole shows a
    // 1/128 of its neighbour too where the position falls short by the
    // least amount, or once the error has grown past 1/128 with the
    // distance from the transform's origin. Rounded up, from each tile's
    // own origin, it stays within a step. The tiles go in under a grab of
    // the server: no other program (a compositor, a screenshot) sees the
    // window with some of them drawn and not the others.
    constexpr int tile = 256;
    const int across_from = across.intermediate();
    const int down_from = down.intermediate();
    xcb_grab_server(c);
    for (int y = 0; y < area.height; y += tile) {
        for (int x = 0; x < area.width; x += tile) {
            // clang-format off
            const xcb_render_transform_t transform{
                fixed_up(across_from, area.width), 0, fixed_up(int64_t{x} * across_from, area.width),
                0, fixed_up(down_from, area.height), fixed_up(int64_t{y} * down_from, area.height),
                0, 0, fixed(1)};
            // clang-format on
            xcb_render_set_picture_transform(c, intermediate_picture_, transform);
            xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, intermediate_picture_, XCB_NONE, window_picture_, 0, 0,
                                 0, 0, static_cast<int16_t>(area.x + x), static_cast<int16_t>(area.y + y),
                                 static_cast<uint16_t>(std::min(tile, area.width - x)),
                                 static_cast<uint16_t>(std::min(tile, area.height - y)));
        }
    }
    xcb_ungrab_server(c);
}

void Drawing::fill_around(const pc::Area &area, int window_width, int window_height)
{
    // Left and right of the area, then above and below it.
    const std::array<xcb_rectangle_t, 4> bands{{
        {0, 0, static_cast<uint16_t>(area.x), static_cast<uint16_t>(window_height)},
        {static_cast<int16_t>(area.x + area.width), 0, static_cast<uint16_t>(window_width - area.x - area.width),
         static_cast<uint16_t>(window_height)},
        {static_cast<int16_t>(area.x), 0, static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.y)},
        {static_cast<int16_t>(area.x), static_cast<int16_t>(area.y + area.height),
         static_cast<uint16_t>(area.width), static_cast<uint16_t>(window_height - area.y - area.height)},
    }};
    std::array<xcb_rectangle_t, 4> filled{};
    uint32_t count = 0;
    for (const xcb_rectangle_t &band : bands)
        if (band.width > 0 && band.height > 0)
            filled[count++] = band;
    if (count == 0)
        return;
    const xcb_render_color_t black{0, 0, 0, 0xFFFF};
    xcb_render_fill_rectangles(connection_.get(), XCB_RENDER_PICT_OP_SRC, window_picture_, black, count,
                               filled.data());
}

} // namespace x11
