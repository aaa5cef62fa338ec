// The presenter of the graphics screen while the PC is in mode 13h. Apart
// from the mode switch, which opens presenters: the DOS files wait through
// the screen, and programs that only load pictures have none to open.
#include "platform/pc/text_screen.h"
#include "platform/pc/video_mode.h"

namespace pc {

namespace {

std::unique_ptr<Presenter> screen;

} // namespace

Presenter *graphics_screen() { return screen.get(); }

void keep_graphics_screen(std::unique_ptr<Presenter> presenter) { screen = std::move(presenter); }

void close_graphics_screen()
{
    screen.reset();
    clear_text_screen();
}

} // namespace pc
