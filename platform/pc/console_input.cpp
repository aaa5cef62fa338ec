// DOS function 07h, direct console input: one character per call, no echo,
// no Ctrl-C check. An extended keystroke is two characters, 0 and its scan
// code; the scan code waits here for the next call.
#include <cstdio>
#include <optional>

#include <conio.h>

#include "platform/pc/key_buffer.h"
#include "platform/pc/show_end.h"
#include "platform/pc/video_mode.h"

namespace {

pc::KeyBuffer bios_key_buffer;
std::optional<uint8_t> pending_scan_code;

} // namespace

int getch()
{
    if (pending_scan_code) {
        const uint8_t scan_code = *pending_scan_code;
        pending_scan_code.reset();
        return scan_code;
    }

    pc::Presenter *screen = pc::graphics_screen();
    if (screen == nullptr) {
        // In text mode the console is standard input.
        const int c = std::getchar();
        return c == EOF ? 0 : c;
    }

    const std::optional<pc::Keystroke> keystroke = screen->wait_keystroke(bios_key_buffer);
    if (!keystroke)
        pc::end_show();
    if (keystroke->character == 0)
        pending_scan_code = keystroke->scan_code;
    return keystroke->character;
}
