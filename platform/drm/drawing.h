// Drawing the graphics screen into the card's pixels, as the Wayland window
// draws it: the largest centred 4:3 area, sharp-scaled (every screen pixel
// the same size, only the display lines where two meet blended), black
// around it.
#ifndef PLATFORM_DRM_DRAWING_H
#define PLATFORM_DRM_DRAWING_H

#include <cstdint>
#include <span>

#include "platform/pc/frame.h"

namespace drm {

// `pixels` holds `height` rows of `width` pixels, 0xFFRRGGBB (XRGB8888,
// with the unused byte set).
void draw_screen(const pc::Frame &frame, std::span<uint32_t> pixels, int width, int height);

} // namespace drm

#endif
