#include "platform/posix/prompt_line.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace posix {

namespace {

// The cursor as the text moved it: a line end or a carriage return puts it
// at the start of a line, as the text screen's clearing does (the cursor
// sent home, ESC [ H); any other character leaves it off the start. Other
// escape sequences (colours, erasing) do not move it.
enum class Scan { text, escape, sequence };
Scan scan = Scan::text;
bool at_line_start = true;

void at_exit()
{
    std::fflush(stdout);
    if (!at_line_start && isatty(STDOUT_FILENO) == 1) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

} // namespace

void note_terminal_text(const char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        switch (scan) {
        case Scan::text:
            if (byte == 0x1B)
                scan = Scan::escape;
            else
                at_line_start = byte == '\n' || byte == '\r';
            break;
        case Scan::escape:
            scan = byte == '[' ? Scan::sequence : Scan::text;
            break;
        case Scan::sequence:
            if (byte >= 0x40 && byte <= 0x7E) {
                at_line_start = at_line_start || byte == 'H';
                scan = Scan::text;
            }
            break;
        }
    }
}

void end_open_line_at_exit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::atexit(at_exit);
}

} // namespace posix
