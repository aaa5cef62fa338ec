/*
 * Draws into a 32-bit bitmap selected into a memory device context, then copies it to a window.
 * Drawing a frame remakes the bitmap only when the size has changed; putting it only copies, so a
 * repaint needs no new blend. After a failed draw there is no bitmap, and putting does nothing.
 */
#include "platform/windows/drawing.h"

#include <algorithm>
#include <cstddef>

#include "platform/pc/screen_geometry.h"
#include "platform/pc/sharp_blend.h"

namespace windows {

Drawing::Drawing() : memory_(CreateCompatibleDC(nullptr)) {}

Drawing::~Drawing()
{
    // GDI does not delete a bitmap while it is selected into a device context, so the context's
    // first one goes back in before.
    if (previous_ != nullptr)
        SelectObject(memory_, previous_);
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
    if (memory_ != nullptr)
        DeleteDC(memory_);
}

bool Drawing::make(int width, int height)
{
    if (bitmap_ != nullptr && width == width_ && height == height_)
        return true;
    if (previous_ != nullptr)
        SelectObject(memory_, previous_);
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
    bitmap_ = nullptr;
    previous_ = nullptr;
    pixels_ = nullptr;
    // Forgotten before the checks below: a failure leaves no stale pointer, and the next call
    // tries again even at the same size.
    width_ = height_ = 0;
    if (memory_ == nullptr || width <= 0 || height <= 0)
        return false;
    // Top-down (a negative height), blue, green, red and an unused byte a
    // pixel: the XRGB8888 of the blend.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    bitmap_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr)
        return false;
    previous_ = SelectObject(memory_, bitmap_);
    pixels_ = static_cast<uint32_t *>(bits);
    width_ = width;
    height_ = height;
    return true;
}

bool Drawing::draw(const pc::Frame &frame, int width, int height)
{
    if (!make(width, height))
        return false;
    // GDI may still be writing to the section from an earlier call.
    GdiFlush();
    // At four bytes a pixel the rows need no padding, so the stride is the width.
    const auto stride = static_cast<std::size_t>(width);
    std::fill_n(pixels_, stride * static_cast<std::size_t>(height), 0xFF000000U);
    const pc::Area area = pc::screen_area(width, height);
    const pc::SharpBlend blend(area.width, area.height);
    // With a stride of 1920 and an area at x 240, y 0, the first pixel written is number 240; the
    // bars keep the black fill.
    blend.draw_rows<pc::Xrgb8888>(
        frame, 0, area.height,
        pixels_ + static_cast<std::size_t>(area.y) * stride + static_cast<std::size_t>(area.x), stride);
    return true;
}

void Drawing::put(HDC target) const
{
    if (bitmap_ != nullptr)
        BitBlt(target, 0, 0, width_, height_, memory_, 0, 0, SRCCOPY);
}

} // namespace windows
