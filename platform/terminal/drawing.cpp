#include "platform/terminal/drawing.h"

#include <algorithm>
#include <chafa.h>
#include <string_view>
#include <thread>

#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"

namespace terminal {

namespace {

// A cell's shape where the terminal does not tell it: twice as tall as wide.
constexpr CellPixels assumed_cell{1, 2};

// How many pixels chafa works with for one cell of symbols: with each half
// block a uniform 8 × 4 pixels, its scaling keeps every colour as it is.
constexpr CellPixels symbol_cell{8, 8};

constexpr int sixel_band = 6;

constexpr unsigned max_drawing_threads = 8;

// Cells written one by one up to this many (a terminal of 1920 × 540).
constexpr long long max_written_cells = 1LL << 20;

std::string_view black_background(ColourDepth depth)
{
    switch (depth) {
    case ColourDepth::direct:
        return "\033[0;48;2;0;0;0m";
    case ColourDepth::indexed_256:
        return "\033[0;48;5;16m";
    case ColourDepth::indexed_16:
        break;
    }
    return "\033[0;40m";
}

// The colours of half blocks are the terminal's text colours; a picture of
// pixels brings its own, whatever the text can have.
ChafaCanvasMode canvas_mode(PictureKind kind, ColourDepth depth)
{
    if (kind != PictureKind::half_blocks)
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    switch (depth) {
    case ColourDepth::direct:
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::indexed_256:
        // The 16 colours that terminals let users change are left out.
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::indexed_16:
        break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

// Error diffusion, one grain to each half block (8 × 4 of the pixels that
// chafa gets), so that each half keeps a single colour and neighbouring
// halves mix to the screen's. Areas of halves come closer to the screen's
// colours than without dithering or with ordered dithering, as the
// dithering test measures. It is used only where the colours are few: in
// 24-bit colour and in pictures of pixels every colour is exact already.
void set_dithering(ChafaCanvasConfig *config, ChafaCanvasMode mode, Dithering dithering)
{
    const bool few_colours = mode == CHAFA_CANVAS_MODE_INDEXED_240 || mode == CHAFA_CANVAS_MODE_INDEXED_16;
    if (dithering == Dithering::none || !few_colours) {
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        return;
    }
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_DIFFUSION);
    chafa_canvas_config_set_dither_grain_size(config, symbol_cell.width, symbol_cell.height / 2);
}

std::string cursor_to(int column, int row)
{
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// `size` with at most `columns` by `rows` cells, each the size it was.
TerminalSize at_most(const TerminalSize &size, int columns, int rows)
{
    TerminalSize within = size;
    const bool known = pixels_known(size);
    if (within.columns > columns) {
        if (known)
            within.pixel_width = size.pixel_width / size.columns * columns;
        within.columns = columns;
    }
    if (within.rows > rows) {
        if (known)
            within.pixel_height = size.pixel_height / size.rows * rows;
        within.rows = rows;
    }
    return within;
}

// The page cleared (which also takes away earlier pictures of pixels),
// then every cell written black: the picture goes on top.
std::string black_page(const TerminalSize &size, ColourDepth depth)
{
    std::string bytes(black_background(depth));
    bytes += "\033[2J";
    // Beyond what any real terminal has, the page erased black is enough:
    // the writing would grow with the size the terminal claims.
    if (static_cast<long long>(size.columns) * size.rows <= max_written_cells) {
        const std::string blank_row(static_cast<std::size_t>(size.columns), ' ');
        for (int row = 0; row < size.rows; ++row) {
            bytes += cursor_to(0, row);
            bytes += blank_row;
        }
    }
    return bytes;
}

// `text`'s lines row by row from the area's corner: chafa's lines know
// nothing of it.
void append_in_area(std::string &bytes, std::string_view text, const pc::Area &area)
{
    int row = area.y;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty()) {
            bytes += cursor_to(area.x, row);
            bytes += line;
        }
        ++row;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

} // namespace

bool pixels_known(const TerminalSize &size)
{
    return size.columns > 0 && size.rows > 0 && size.pixel_width >= size.columns && size.pixel_height >= size.rows;
}

pc::Area cell_area(const TerminalSize &size)
{
    const bool known = pixels_known(size);
    const int cell_width = known ? size.pixel_width / size.columns : assumed_cell.width;
    const int cell_height = known ? size.pixel_height / size.rows : assumed_cell.height;
    const pc::Area area = pc::screen_area(size.columns * cell_width, size.rows * cell_height);
    const int columns = area.width / cell_width;
    const int rows = area.height / cell_height;
    return {(size.columns - columns) / 2, (size.rows - rows) / 2, columns, rows};
}

namespace {

// The area of `size` limited to `columns` by `rows` cells, centred in
// `size`'s.
pc::Area area_within(const TerminalSize &size, int columns, int rows)
{
    const TerminalSize within = at_most(size, columns, rows);
    pc::Area area = cell_area(within);
    area.x += (size.columns - within.columns) / 2;
    area.y += (size.rows - within.rows) / 2;
    return area;
}

} // namespace

pc::Area cell_area(const TerminalSize &size, PictureKind kind)
{
    if (kind == PictureKind::half_blocks || !pixels_known(size))
        return area_within(size, max_symbol_columns, max_symbol_rows);
    TerminalSize above_last_row = size;
    if (size.rows >= 2) {
        above_last_row.rows = size.rows - 1;
        above_last_row.pixel_height = size.pixel_height - size.pixel_height / size.rows;
    }
    // A kitty image needs a pixel to a cell at least.
    const int cell_width = size.pixel_width / size.columns;
    const int cell_height = size.pixel_height / size.rows;
    if (kind == PictureKind::kitty)
        return area_within(above_last_row, max_picture_width, max_picture_height);
    return area_within(above_last_row, max_sixel_width / cell_width, max_sixel_height / cell_height);
}

CellPixels drawn_cell(const TerminalSize &size, PictureKind kind, const pc::Area &area)
{
    if (!pixels_known(size) || kind == PictureKind::half_blocks)
        return symbol_cell;
    CellPixels cell{size.pixel_width / size.columns, size.pixel_height / size.rows};
    if (kind == PictureKind::kitty && area.width > 0 && area.height > 0) {
        cell.width = std::clamp(max_picture_width / area.width, 1, cell.width);
        cell.height = std::clamp(max_picture_height / area.height, 1, cell.height);
    }
    return cell;
}

std::size_t screen_row_bytes(int width, PixelLayout layout)
{
    const auto pixels = static_cast<std::size_t>(std::max(width, 0));
    if (layout == PixelLayout::rgba)
        return pixels * 4;
    return (pixels * 3 + 3) / 4 * 4;
}

std::vector<uint8_t> screen_pixels(int columns, int rows, int block_width, int block_height, PixelLayout layout)
{
    if (columns <= 0 || rows <= 0 || block_width <= 0 || block_height <= 0)
        return {};
    const pc::Frame frame;
    const std::size_t row_bytes = screen_row_bytes(columns * block_width, layout);
    std::vector<uint8_t> pixels(row_bytes * static_cast<std::size_t>(rows) *
                                static_cast<std::size_t>(block_height));
    std::vector<pc::Rgb> line(static_cast<std::size_t>(columns));
    const auto row_step = static_cast<std::ptrdiff_t>(row_bytes);
    auto at = pixels.begin();
    int shown = -1;
    for (int row = 0; row < rows; ++row) {
        const auto first = at;
        // Where the grid is finer than the screen, rows that show the same
        // screen row are copies of the first (most of a sixel picture's).
        const int y = pc::sample_at(row, rows, pc::screen_height);
        if (y == shown) {
            at = std::copy_n(first - row_step, row_bytes, at);
        } else {
            frame.sample_row(row, rows, line);
            for (const pc::Rgb &colour : line)
                for (int dx = 0; dx < block_width; ++dx) {
                    *at++ = colour.r;
                    *at++ = colour.g;
                    *at++ = colour.b;
                    if (layout == PixelLayout::rgba)
                        *at++ = 0xFF;
                }
            at = first + row_step;
            shown = y;
        }
        // The block's other lines are the same as its first.
        for (int dy = 1; dy < block_height; ++dy)
            at = std::copy_n(first, row_bytes, at);
    }
    return pixels;
}

namespace {

// A canvas's configuration, and the symbol map that half blocks give it,
// let go together.
class CanvasConfig {
public:
    // A canvas of `area`'s cells in `mode`, dithered as `dithering` says.
    CanvasConfig(const pc::Area &area, ChafaCanvasMode mode, Dithering dithering)
    {
        chafa_canvas_config_set_geometry(config_, area.width, area.height);
        chafa_canvas_config_set_canvas_mode(config_, mode);
        set_dithering(config_, mode, dithering);
        chafa_canvas_config_set_preprocessing_enabled(config_, FALSE);
    }
    CanvasConfig(const CanvasConfig &) = delete;
    CanvasConfig &operator=(const CanvasConfig &) = delete;
    ~CanvasConfig()
    {
        if (symbols_ != nullptr)
            chafa_symbol_map_unref(symbols_);
        chafa_canvas_config_unref(config_);
    }

    [[nodiscard]] ChafaCanvasConfig *get() const { return config_; }

    // The canvas drawn with half blocks, the upper and the lower halves of
    // its cells.
    void use_half_blocks()
    {
        chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SYMBOLS);
        symbols_ = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols_, CHAFA_SYMBOL_TAG_VHALF);
        chafa_canvas_config_set_symbol_map(config_, symbols_);
    }

private:
    ChafaCanvasConfig *config_ = chafa_canvas_config_new();
    ChafaSymbolMap *symbols_ = nullptr;
};

// The screen's pixels as a canvas is given them.
struct CanvasPixels {
    std::vector<uint8_t> bytes;
    PixelLayout layout = PixelLayout::rgba;
    int width = 0;
    int height = 0;
};

// Half blocks: two samples of the screen to a cell, each a uniform block.
CanvasPixels half_block_pixels(CanvasConfig &config, const pc::Area &area)
{
    config.use_half_blocks();
    CanvasPixels pixels;
    pixels.width = area.width * symbol_cell.width;
    pixels.height = area.height * symbol_cell.height;
    pixels.bytes =
        screen_pixels(area.width, area.height * 2, symbol_cell.width, symbol_cell.height / 2, pixels.layout);
    return pixels;
}

// A kitty image or sixels: the screen sampled at each pixel of the cells.
CanvasPixels picture_pixels(ChafaCanvasConfig *config, const TerminalSize &size, PictureKind kind,
                            const pc::Area &area)
{
    const CellPixels cell = drawn_cell(size, kind, area);
    chafa_canvas_config_set_pixel_mode(config, kind == PictureKind::kitty ? CHAFA_PIXEL_MODE_KITTY
                                                                          : CHAFA_PIXEL_MODE_SIXELS);
    chafa_canvas_config_set_cell_geometry(config, cell.width, cell.height);
    CanvasPixels pixels;
    pixels.width = area.width * cell.width;
    pixels.height = area.height * cell.height;
    if (kind == PictureKind::sixels) {
        // Sixels come in bands of six rows, and libchafa scales a picture
        // to whole bands, blending its rows: it gets whole bands.
        pixels.height -= pixels.height % sixel_band;
        // Sixels are drawn at the area's full size, and libchafa makes its
        // own copy while it holds the one it is given. In RGB that one is a
        // quarter smaller, which lowers the drawing's peak for a little more
        // CPU. Kitty images, which are smaller, and half blocks keep RGBA.
        pixels.layout = PixelLayout::rgb;
    }
    pixels.bytes = screen_pixels(pixels.width, pixels.height, 1, 1, pixels.layout);
    return pixels;
}

// libchafa's text for the screen as a picture of `kind` in `area`, to be
// freed with g_string_free; null where there is nothing to draw.
GString *print_picture(ChafaTermInfo *info, CanvasConfig &config, const TerminalSize &size, PictureKind kind,
                       const pc::Area &area)
{
    CanvasPixels pixels = kind == PictureKind::half_blocks ? half_block_pixels(config, area)
                                                           : picture_pixels(config.get(), size, kind, area);
    if (pixels.bytes.empty())
        return nullptr;
    // Each copy of the picture let go as soon as the next is made: the
    // peak is what one step holds.
    ChafaCanvas *canvas = chafa_canvas_new(config.get());
    chafa_canvas_draw_all_pixels(
        canvas, pixels.layout == PixelLayout::rgb ? CHAFA_PIXEL_RGB8 : CHAFA_PIXEL_RGBA8_UNASSOCIATED,
        pixels.bytes.data(), pixels.width, pixels.height,
        static_cast<int>(screen_row_bytes(pixels.width, pixels.layout)));
    std::vector<uint8_t>().swap(pixels.bytes);
    GString *printed = chafa_canvas_print(canvas, info);
    chafa_canvas_unref(canvas);
    return printed;
}

} // namespace

Drawing::Drawing(char **environment, Dithering dithering)
    : info_(chafa_term_db_detect(chafa_term_db_get_default(), environment)),
      kitty_(chafa_term_info_have_seq(info_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1) != FALSE),
      sixels_(chafa_term_info_have_seq(info_, CHAFA_TERM_SEQ_BEGIN_SIXELS) != FALSE),
      depth_(chafa_term_info_have_seq(info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT) != FALSE ? ColourDepth::direct
             : chafa_term_info_have_seq(info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256) != FALSE
                 ? ColourDepth::indexed_256
                 : ColourDepth::indexed_16),
      dithering_(dithering)
{
    // libchafa starts a thread a core unless told. Past a few threads, a
    // picture drawn once is drawn no sooner, only at a higher cost; with too
    // few, large pictures of half blocks take longer than the chafa
    // command's.
    const unsigned cores = std::thread::hardware_concurrency();
    chafa_set_n_threads(static_cast<int>(std::clamp(cores, 1U, max_drawing_threads)));
}

Drawing::~Drawing() { chafa_term_info_unref(info_); }

PictureKind Drawing::kind(const TerminalSize &size) const
{
    // Pictures of pixels need the cells' size to cover whole cells.
    if (!pixels_known(size))
        return PictureKind::half_blocks;
    if (kitty_)
        return PictureKind::kitty;
    // Cells so large that not one fits in the most pixels of a sixel
    // picture get half blocks.
    if (sixels_) {
        const pc::Area area = cell_area(size, PictureKind::sixels);
        if (area.width > 0 && area.height * (size.pixel_height / size.rows) >= sixel_band)
            return PictureKind::sixels;
    }
    return PictureKind::half_blocks;
}

std::string Drawing::draw(const TerminalSize &size) const
{
    std::string bytes = black_page(size, depth_);
    const PictureKind picture_kind = kind(size);
    const pc::Area area = cell_area(size, picture_kind);
    GString *printed = nullptr;
    if (area.width > 0 && area.height > 0) {
        CanvasConfig config(area, canvas_mode(picture_kind, depth_), dithering_);
        printed = print_picture(info_, config, size, picture_kind, area);
    }
    if (printed == nullptr)
        return bytes + "\033[0m";
    const std::string_view text(printed->str, printed->len);
    bytes.reserve(bytes.size() + text.size() + text.size() / 64 + 16 * static_cast<std::size_t>(area.height));
    append_in_area(bytes, text, area);
    bytes += "\033[0m";
    g_string_free(printed, TRUE);
    return bytes;
}

} // namespace terminal
