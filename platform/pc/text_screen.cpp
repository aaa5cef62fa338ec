/*
 * Homes the cursor, erases the display and flushes, if stdout is a terminal.
 */
#include "platform/pc/text_screen.h"

#include <cstdio>
#include <unistd.h>

namespace pc {

void clear_text_screen()
{
    if (isatty(STDOUT_FILENO) == 0)
        return;
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
}

} // namespace pc
