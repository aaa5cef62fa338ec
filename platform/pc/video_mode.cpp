#include "platform/pc/video_mode.h"

#include <cstdlib>

#include "platform/pc/text_screen.h"
#include "platform/pc/display_memory.h"

namespace pc {

namespace {

std::unique_ptr<Presenter> screen;

} // namespace

void set_video_mode(uint8_t mode)
{
    switch (mode) {
    case graphics_mode:
        display_memory.fill(0);
        if (!screen)
            screen = open_presenter();
        break;
    case text_mode:
        screen.reset();
        clear_text_screen();
        break;
    default:
        break;
    }
}

Presenter *graphics_screen() { return screen.get(); }

void end_show()
{
    set_video_mode(text_mode);
    std::exit(0);
}

} // namespace pc
