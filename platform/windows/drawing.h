// The graphics screen drawn at the window's own pixels: a 32-bit DIB
// section of the window's size, the 4:3 area sharp-scaled into it (every
// screen pixel the same size, only the display lines where two meet
// blended, as in the Wayland window and the web page), black around it;
// put on the window 1:1.
#ifndef PLATFORM_WINDOWS_DRAWING_H
#define PLATFORM_WINDOWS_DRAWING_H

#include <windows.h>

#include "platform/pc/frame.h"

namespace windows {

class Drawing {
public:
    Drawing();
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
    ~Drawing();

    // `frame` drawn onto `width` × `height` pixels. False where Windows
    // gave no memory for them.
    bool draw(const pc::Frame &frame, int width, int height);

    // What was drawn, onto the window's device context at its top-left.
    void put(HDC target) const;

private:
    bool make(int width, int height);

    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t *pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace windows

#endif
