// Drawing the graphics screen in the window with the server's RENDER
// extension: the client uploads the 320 × 200 screen alone, as the DAC
// colours it, and the server scales it into the window's 4:3 area (sharp
// scaling: a whole nearest-neighbour step into a picture of its own, then
// the bilinear fraction), black around it. The client holds no picture of
// the window's size, nor even the whole screen: a band of rows at a time.
#ifndef PLATFORM_X11_DRAWING_H
#define PLATFORM_X11_DRAWING_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/render.h>

#include "platform/pc/screen_geometry.h"
#include "platform/x11/connection.h"

namespace x11 {

// The visual the window is made with: the screen's own where it is true
// colour (16, 24, 30 or 32 bits deep), else a 24- or 32-bit true-colour
// one that the screen also offers.
struct Visual {
    xcb_visualid_t id;
    uint8_t depth;
    bool screens_own;
};

// How the screen's picture packs a colour into a 32-bit pixel: each
// channel's place and width, and the alpha bits, all set.
struct PixelFormat {
    int red_shift, green_shift, blue_shift;
    uint32_t red_mask, green_mask, blue_mask; // at bit 0
    uint32_t alpha;                           // in place
    bool swap_bytes;                          // the server wants the other byte order

    // The PC's colour (8 bits a channel, as the frame gives the DAC's 6)
    // at each channel's own width, rounded from the DAC's 6 bits.
    [[nodiscard]] uint32_t pixel(uint8_t r, uint8_t g, uint8_t b) const;
    // More than 8 bits in a channel.
    [[nodiscard]] bool wide() const { return std::max({red_mask, green_mask, blue_mask}) > 0xFF; }
};

class Drawing {
public:
    // The visual for the window; nothing, with the reason in `error`, where
    // the server lacks RENDER or the screen has no true colour.
    static std::optional<Visual> choose_visual(const Connection &connection, std::string &error);
    // Nothing, with the reason in `error`, where RENDER has no format for
    // the window's visual.
    static std::unique_ptr<Drawing> open(const Connection &connection, xcb_window_t window, const Visual &visual,
                                         std::string &error);
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
    ~Drawing();

    // The screen as display memory and the DAC hold it now, in a window of
    // that size. Requests only: the caller flushes.
    void draw(int window_width, int window_height);

private:
    Drawing(const Connection &connection, xcb_window_t window, xcb_render_pictformat_t window_format,
            xcb_render_pictformat_t screen_format, uint8_t screen_depth, PixelFormat pixels);

    void upload();
    void scale_into(const pc::Area &area);
    void fill_around(const pc::Area &area, int window_width, int window_height);
    void make_intermediate(int width, int height);

    const Connection &connection_;
    // The screen's picture and the nearest-neighbour step's are in the
    // window's format where its pixels are 32 bits of 8 bits a channel or
    // more (24, 30 and 32 bits deep), so that each channel has all the
    // window's bits; on a 16-bit screen they are 24 bits deep, and the
    // window's composite takes each channel down to its bits.
    xcb_render_pictformat_t window_format_;
    xcb_render_pictformat_t screen_format_;
    uint8_t screen_depth_;
    PixelFormat pixels_;
    xcb_gcontext_t gc_;
    xcb_pixmap_t screen_pixmap_;
    xcb_render_picture_t screen_picture_;
    xcb_render_picture_t window_picture_;
    // The nearest-neighbour step's picture, made anew when its size changes.
    xcb_pixmap_t intermediate_pixmap_ = XCB_NONE;
    xcb_render_picture_t intermediate_picture_ = XCB_NONE;
    int intermediate_width_ = 0;
    int intermediate_height_ = 0;
    // Rows of the screen as the server takes them, converted a band at a
    // time: xcb writes each request out before the next is converted.
    static constexpr int band_rows = 40;
    std::vector<uint32_t> band_;
};

} // namespace x11

#endif
