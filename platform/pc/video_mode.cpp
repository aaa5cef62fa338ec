/*
 * Switches between graphics and text; setting mode 13h again blanks display memory but keeps the
 * presenter that is already open.
 */
#include "platform/pc/video_mode.h"

#include "platform/pc/display_memory.h"

namespace pc {

void set_video_mode(uint8_t mode)
{
    switch (mode) {
    case graphics_mode:
        display_memory.fill(0);
        if (graphics_screen() == nullptr)
            keep_graphics_screen(open_presenter());
        break;
    case text_mode:
        close_graphics_screen();
        break;
    default:
        break;
    }
}

} // namespace pc
