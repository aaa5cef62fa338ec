/*
 * Both exits close the graphics screen first, since closing clears the text screen and would wipe
 * a message printed earlier.
 */
#include "platform/pc/show_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/pc/video_mode.h"

namespace pc {

void end_show()
{
    close_graphics_screen();
    std::exit(0);
}

void fail_show(std::string_view why)
{
    close_graphics_screen();
    std::fprintf(stderr, "diaporama: %.*s\n", static_cast<int>(why.size()), why.data());
    std::exit(1);
}

} // namespace pc
