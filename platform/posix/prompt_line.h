// Where the shell's prompt starts once the show has ended. COMMAND.COM
// starts its prompt on a line of its own; a Linux shell starts it where the
// terminal's cursor is, which the show's last text (the signature, or its
// message, with no line end after it) leaves off the first column.
#ifndef PLATFORM_POSIX_PROMPT_LINE_H
#define PLATFORM_POSIX_PROMPT_LINE_H

#include <cstddef>

namespace posix {

// What went to the terminal through standard output or standard error:
// whether the cursor is left at the start of a line.
void note_terminal_text(const char *bytes, std::size_t count);

// From here on, the process ends the terminal's line at exit where the
// show's text left it open: on a terminal only, so that a pipe or a file
// gets the show's bytes alone. Once is enough; later calls do nothing.
void end_open_line_at_exit();

} // namespace posix

#endif
