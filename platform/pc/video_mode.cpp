#include "platform/pc/video_mode.h"

#include "platform/pc/careful_output.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/ending_signals.h"
#include "platform/pc/text_screen.h"

namespace pc {

void set_video_mode(uint8_t mode)
{
    switch (mode) {
    case graphics_mode:
        display_memory.fill(0);
        // From here on the show ends quietly however it is asked to, even
        // while the presenter opens or a picture loads.
        hold_ending_signals();
        write_text_carefully();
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
