// The graphics screen drawn as a terminal can show it, with libchafa: kitty
// images or sixels where the terminal has them and tells its cells' size in
// pixels, otherwise half blocks in 24-bit, 256 or 16 colours. The screen
// fills the largest 4:3 area of the terminal, centred, on black cells.
#ifndef PLATFORM_TERMINAL_DRAWING_H
#define PLATFORM_TERMINAL_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/screen_geometry.h"

struct ChafaTermInfo;

namespace terminal {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int pixel_width = 0; // 0 where the terminal does not say
    int pixel_height = 0;
};

// The terminal told a size in pixels that can be right: at least a pixel
// per cell each way. Some pseudo-terminals tell fewer pixels than cells;
// such a size counts as none.
[[nodiscard]] bool pixels_known(const TerminalSize &size);

// Where the screen goes, in whole cells.
pc::Area cell_area(const TerminalSize &size);

enum class PictureKind { kitty, sixels, half_blocks };

// However large a terminal says it is, the drawing stays as large as what
// it draws: half blocks cover at most this many cells (each screen pixel
// two columns wide, the 4:3 area's rows); a kitty image has at most this
// many pixels (four of the terminal's pixels to a screen pixel, each way:
// the terminal scales it over its cells); sixels, which the terminal shows
// as they are, at most the 4:3 area of a 3840 × 2160 screen. Beyond, the
// area is the largest within these, centred.
inline constexpr int max_symbol_columns = 640;
inline constexpr int max_symbol_rows = 240;
inline constexpr int max_picture_width = 1280;
inline constexpr int max_picture_height = 960;
inline constexpr int max_sixel_width = 2880;
inline constexpr int max_sixel_height = 2160;

// Where a picture of `kind` goes. Terminals move the cursor below a picture
// of pixels, and scroll the screen where that is past the last row (kitty,
// where the cursor wraps after a picture that reaches the last column): so
// such a picture keeps off the last row. Sixels are shown as large as they
// are drawn: their area holds no more than the most pixels; a kitty image
// is scaled over its cells by the terminal, so its area is the whole.
pc::Area cell_area(const TerminalSize &size, PictureKind kind);

// The pixels that one cell of a picture of `kind` in `area` is drawn with:
// the terminal's own cells, except that a kitty image larger than the most
// is drawn with fewer (at least one each way), for the terminal to scale.
struct CellPixels {
    int width;
    int height;

    bool operator==(const CellPixels &) const = default;
};
CellPixels drawn_cell(const TerminalSize &size, PictureKind kind, const pc::Area &area);

// How screen_pixels lays out a pixel: RGBA, which libchafa reads the
// fastest, or RGB, a quarter smaller where the copy is large.
enum class PixelLayout { rgba, rgb };

// The bytes of a row of `width` pixels of screen_pixels. Rows of RGB are
// padded to whole words of four bytes: libchafa 1.12 mixes up the colours
// of rows of RGB that end inside a word (2370 pixels wide, for one), and
// draws those that do not exactly as the same pixels in RGBA.
std::size_t screen_row_bytes(int width, PixelLayout layout);

// Display memory as the DAC colours it, in `layout`: a grid of `columns` by
// `rows` samples of the screen, nearest-neighbour, each drawn as a block of
// `block_width` by `block_height` pixels, in rows of screen_row_bytes.
// Nothing for a size of 0 or less.
std::vector<uint8_t> screen_pixels(int columns, int rows, int block_width, int block_height, PixelLayout layout);

enum class ColourDepth { direct, indexed_256, indexed_16 };

// With fewer colours than the screen has, libchafa can dither: each half
// block then takes one of the colours around the screen's, so that an area
// comes closer to it on average (no bands across a gradual sky).
enum class Dithering { where_it_helps, none };

class Drawing {
public:
    // What the terminal can show, from the environment (TERM, COLORTERM,
    // and the like): `environment` as `environ` holds it.
    explicit Drawing(char **environment, Dithering dithering = Dithering::where_it_helps);
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
    ~Drawing();

    // The bytes that draw the screen on a terminal of `size`: every cell,
    // black around the picture (written, not erased to, since some
    // terminals, GNU screen among them, erase to their own background).
    std::string draw(const TerminalSize &size) const;

    [[nodiscard]] PictureKind kind(const TerminalSize &size) const;
    [[nodiscard]] ColourDepth depth() const { return depth_; }

private:
    ChafaTermInfo *info_;
    bool kitty_;
    bool sixels_;
    ColourDepth depth_;
    Dithering dithering_;
};

} // namespace terminal

#endif
