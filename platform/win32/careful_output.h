// Where the text screen goes on Windows. A program of the Windows subsystem
// has standard handles only where it is given them (a redirection, a pipe,
// the Unix descriptors that Wine hands on); started from a console without
// them (cmd, PowerShell, Windows Terminal) it writes to that console; started
// from nowhere (a double-click in Explorer) what it writes is kept as the
// PC's text screen would show it, for the window to show at the end.
#ifndef PLATFORM_WIN32_CAREFUL_OUTPUT_H
#define PLATFORM_WIN32_CAREFUL_OUTPUT_H

#include <optional>

#include "platform/pc/text_cells.h"

namespace win32 {

// From here on (the first graphics mode) standard output and error go where
// the text screen is: their handles, the console that the show was started
// from, or the kept text screen; in binary, so that "\n" stays the one byte
// that the show wrote, as on Linux. Once is enough; later calls do nothing.
void guard_standard_output();

// Where the show had nowhere to write: what it wrote, on the text screen,
// all of it read once the streams are flushed; from then on they write
// nowhere. Nothing where the text had somewhere to go, or none was written.
std::optional<pc::TextCells> kept_text_screen();

} // namespace win32

#endif
