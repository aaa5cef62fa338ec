#include "platform/x11/drawing.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"

namespace x11 {

namespace {

const char *class_name(uint8_t visual_class)
{
    switch (visual_class) {
    case XCB_VISUAL_CLASS_STATIC_GRAY:
        return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE:
        return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR:
        return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR:
        return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR:
        return "TrueColor";
    default:
        return "DirectColor";
    }
}

const xcb_render_pictforminfo_t *find_format(const xcb_render_query_pict_formats_reply_t &formats,
                                             xcb_render_pictformat_t id)
{
    for (xcb_render_pictforminfo_iterator_t format = xcb_render_query_pict_formats_formats_iterator(&formats);
         format.rem > 0; xcb_render_pictforminfo_next(&format))
        if (format.data->id == id)
            return format.data;
    return nullptr;
}

xcb_render_pictformat_t visual_format(const xcb_render_query_pict_formats_reply_t &formats, xcb_visualid_t visual)
{
    for (xcb_render_pictscreen_iterator_t screen = xcb_render_query_pict_formats_screens_iterator(&formats);
         screen.rem > 0; xcb_render_pictscreen_next(&screen))
        for (xcb_render_pictdepth_iterator_t depth = xcb_render_pictscreen_depths_iterator(screen.data);
             depth.rem > 0; xcb_render_pictdepth_next(&depth))
            for (xcb_render_pictvisual_iterator_t pictvisual = xcb_render_pictdepth_visuals_iterator(depth.data);
                 pictvisual.rem > 0; xcb_render_pictvisual_next(&pictvisual))
                if (pictvisual.data->visual == visual)
                    return pictvisual.data->format;
    return XCB_NONE;
}

// RENDER's standard 24-bit format, x8r8g8b8, which every server has.
const xcb_render_pictforminfo_t *rgb24_format(const xcb_render_query_pict_formats_reply_t &formats)
{
    for (xcb_render_pictforminfo_iterator_t format = xcb_render_query_pict_formats_formats_iterator(&formats);
         format.rem > 0; xcb_render_pictforminfo_next(&format)) {
        const xcb_render_directformat_t &direct = format.data->direct;
        if (format.data->type == XCB_RENDER_PICT_TYPE_DIRECT && format.data->depth == 24 &&
            direct.red_mask == 0xFF && direct.green_mask == 0xFF && direct.blue_mask == 0xFF &&
            direct.alpha_mask == 0 && direct.red_shift == 16 && direct.green_shift == 8 && direct.blue_shift == 0)
            return format.data;
    }
    return nullptr;
}

// Bits per pixel of the server's images of that depth; 0 where it has none.
int bits_per_pixel(xcb_connection_t *connection, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
         xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel;
    return 0;
}

// A direct format whose pixels are 32 bits with at least 8 bits a channel.
bool wide_enough(xcb_connection_t *connection, const xcb_render_pictforminfo_t &format)
{
    const xcb_render_directformat_t &direct = format.direct;
    return format.type == XCB_RENDER_PICT_TYPE_DIRECT && bits_per_pixel(connection, format.depth) == 32 &&
           std::min({std::popcount(direct.red_mask), std::popcount(direct.green_mask),
                     std::popcount(direct.blue_mask)}) >= 8;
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

// One axis of the bilinear step's transform for a tile of `count` display
// pixels from `first` on: the scale from `to` display pixels to `from`
// intermediate ones, rounded to the nearest 1/65536, and the tile's offset,
// chosen so that the positions the server computes across the tile (the
// rounded scale's error growing with each pixel) fall on either side of
// `past` 65536ths past the exact ones.
struct TileAxis {
    xcb_render_fixed_t scale;
    xcb_render_fixed_t offset;
};

TileAxis tile_axis(int64_t from, int64_t to, int64_t first, int64_t count, int64_t past)
{
    const int64_t exact = from * 65536; // the scale, times `to`
    const int64_t scale = (2 * exact + to) / (2 * to);
    // first * exact / to + past - (scale - exact / to) * count / 2, rounded,
    // in units of 1 / (2 to); the scale is off by half a unit at most.
    const int64_t twice = 2 * first * exact + 2 * past * to - (scale * to - exact) * count;
    const int64_t offset = twice >= 0 ? (twice + to) / (2 * to) : -((-twice + to) / (2 * to));
    return {static_cast<xcb_render_fixed_t>(scale), static_cast<xcb_render_fixed_t>(offset)};
}

// The protocol takes the filter's name with its length, without the terminating null; the last two
// arguments say that no filter parameters follow.
void set_filter(xcb_connection_t *connection, xcb_render_picture_t picture, const char *filter)
{
    xcb_render_set_picture_filter(connection, picture, static_cast<uint16_t>(std::strlen(filter)), filter, 0,
                                  nullptr);
}

constexpr bool little_endian_client = std::endian::native == std::endian::little;

// A channel of the PC's colour at `mask`'s width: the DAC's 6-bit
// intensity, which the frame's 8 bits keep exactly, rounded to that width.
uint32_t channel(uint8_t level, uint32_t mask)
{
    const uint32_t intensity = (uint32_t{level} * 63 + 127) / 255;
    return (intensity * mask + 31) / 63;
}

} // namespace

uint32_t PixelFormat::pixel(uint8_t r, uint8_t g, uint8_t b) const
{
    const uint32_t value = (channel(r, red_mask) << red_shift) | (channel(g, green_mask) << green_shift) |
                           (channel(b, blue_mask) << blue_shift) | alpha;
    return swap_bytes ? __builtin_bswap32(value) : value;
}

std::optional<Visual> Drawing::choose_visual(const Connection &connection, std::string &error)
{
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(connection.get(), &xcb_render_id);
    if (render == nullptr || render->present == 0) {
        error = "le serveur X n'a pas l'extension RENDER";
        return std::nullopt;
    }
    // The screen's own visual where it is true colour; else the first
    // 24-bit true-colour one, or a 32-bit one, that the screen offers
    // beside it (a DirectColor screen's, say).
    const xcb_screen_t &screen = connection.screen();
    std::optional<Visual> found;
    uint8_t own_class = XCB_VISUAL_CLASS_TRUE_COLOR;
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0;
         xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            const bool own = visual.data->visual_id == screen.root_visual;
            if (own)
                own_class = visual.data->_class;
            if (visual.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
                continue;
            if (own)
                return Visual{visual.data->visual_id, depth.data->depth, true};
            if ((depth.data->depth == 24 && (!found || found->depth != 24)) || (depth.data->depth == 32 && !found))
                found = Visual{visual.data->visual_id, depth.data->depth, false};
        }
    if (!found)
        error = std::string("l'écran X n'est pas en couleurs vraies (") + class_name(own_class) + ", " +
                std::to_string(screen.root_depth) + " bits)";
    return found;
}

std::unique_ptr<Drawing> Drawing::open(const Connection &connection, xcb_window_t window, const Visual &visual,
                                       std::string &error)
{
    xcb_connection_t *c = connection.get();
    const auto formats = connection.reply<xcb_render_query_pict_formats_reply_t>(xcb_render_query_pict_formats(c));
    const xcb_render_pictforminfo_t *window_format =
        formats ? find_format(*formats, visual_format(*formats, visual.id)) : nullptr;
    if (window_format == nullptr || window_format->type != XCB_RENDER_PICT_TYPE_DIRECT) {
        error = "l'extension RENDER du serveur X n'a pas de format pour l'écran";
        return nullptr;
    }
    const xcb_render_pictforminfo_t *screen_format =
        wide_enough(c, *window_format) ? window_format : rgb24_format(*formats);
    if (screen_format == nullptr) {
        error = "l'extension RENDER du serveur X n'a pas le format x8r8g8b8";
        return nullptr;
    }
    const xcb_render_directformat_t &direct = screen_format->direct;
    const bool server_little = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const PixelFormat pixels{direct.red_shift,
                             direct.green_shift,
                             direct.blue_shift,
                             direct.red_mask,
                             direct.green_mask,
                             direct.blue_mask,
                             static_cast<uint32_t>(direct.alpha_mask) << direct.alpha_shift,
                             server_little != little_endian_client};
    return std::unique_ptr<Drawing>(
        new Drawing(connection, window, window_format->id, screen_format->id, screen_format->depth, pixels));
}

Drawing::Drawing(const Connection &connection, xcb_window_t window, xcb_render_pictformat_t window_format,
                 xcb_render_pictformat_t screen_format, uint8_t screen_depth, PixelFormat pixels)
    : connection_(connection), window_format_(window_format), screen_format_(screen_format),
      screen_depth_(screen_depth), pixels_(pixels), gc_(xcb_generate_id(connection.get())),
      screen_pixmap_(xcb_generate_id(connection.get())), screen_picture_(xcb_generate_id(connection.get())),
      window_picture_(xcb_generate_id(connection.get())),
      band_(static_cast<std::size_t>(pc::screen_width * band_rows))
{
    xcb_connection_t *c = connection.get();
    xcb_create_pixmap(c, screen_depth_, screen_pixmap_, window, pc::screen_width, pc::screen_height);
    xcb_create_gc(c, gc_, screen_pixmap_, 0, nullptr);
    xcb_render_create_picture(c, screen_picture_, screen_pixmap_, screen_format_, 0, nullptr);
    xcb_render_create_picture(c, window_picture_, window, window_format_, 0, nullptr);
}

Drawing::~Drawing()
{
    xcb_connection_t *c = connection_.get();
    // The intermediate pair exists only once a draw has needed a fractional scale.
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
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(row), 0, screen_depth_,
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
    xcb_create_pixmap(c, screen_depth_, intermediate_pixmap_, screen_pixmap_, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height));
    // Bilinear filtering at the edges takes the edge, not what lies beyond.
    const uint32_t repeat = XCB_RENDER_REPEAT_PAD;
    xcb_render_create_picture(c, intermediate_picture_, intermediate_pixmap_, screen_format_, XCB_RENDER_CP_REPEAT,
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
    // 1/65536, and the error of its scale grows with the distance from the
    // transform's origin: from each tile's own origin, it stays small
    // (tile_axis). The server's filter (pixman) weighs pixels of 8 bits a
    // channel in steps of 1/128, taken by truncation: half a step (1/256)
    // past the exact position, the weight comes out rounded, and a pixel
    // that shows one intermediate pixel whole still does. Wider pixels (10
    // bits a channel) it weighs at the transform's own precision, and the
    // positions are best exact. The tiles go in under a grab of the server:
    // no other program (a compositor, a screenshot) sees the window with
    // some of them drawn and not the others.
    constexpr int tile = 256;
    const int64_t past = pixels_.wide() ? 0 : 256;
    const int across_from = across.intermediate();
    const int down_from = down.intermediate();
    xcb_grab_server(c);
    for (int y = 0; y < area.height; y += tile) {
        const int rows = std::min(tile, area.height - y);
        const TileAxis down_axis = tile_axis(down_from, area.height, y, rows, past);
        for (int x = 0; x < area.width; x += tile) {
            const int columns = std::min(tile, area.width - x);
            const TileAxis across_axis = tile_axis(across_from, area.width, x, columns, past);
            const xcb_render_transform_t transform{
                across_axis.scale, 0, across_axis.offset, 0, down_axis.scale, down_axis.offset, 0, 0, fixed(1)};
            xcb_render_set_picture_transform(c, intermediate_picture_, transform);
            xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, intermediate_picture_, XCB_NONE, window_picture_, 0, 0,
                                 0, 0, static_cast<int16_t>(area.x + x), static_cast<int16_t>(area.y + y),
                                 static_cast<uint16_t>(columns), static_cast<uint16_t>(rows));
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
