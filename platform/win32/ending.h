// The ways the show is ended on Windows besides its window's close: the
// console's Ctrl+C, Ctrl+Break and close, and the end of the session (Ctrl+C
// typed into the show's window is the character 3, as under DOS). While the
// graphics screen is shown each is a request that the next wait sees, and
// the show ends from there, quietly, in text mode, with status 0; in text
// mode, where the text may be waiting for a reader that never comes, the
// process ends at once, quietly, with status 0.
#ifndef PLATFORM_WIN32_ENDING_H
#define PLATFORM_WIN32_ENDING_H

#include <windows.h>

namespace win32 {

// The console's handler installed; once is enough, later calls do nothing.
void hold_ending_events();

// The end asked for, by the console's handler or by the session's end.
void request_end();
[[nodiscard]] bool end_requested();

// While one lives, the graphics screen is shown: an end asked for then
// waits for the show's next wait.
class GraphicsShown {
public:
    GraphicsShown();
    GraphicsShown(const GraphicsShown &) = delete;
    GraphicsShown &operator=(const GraphicsShown &) = delete;
    ~GraphicsShown();
};

// Until a message comes to this thread's queue (sent or posted, input or
// not) or the end is asked for, asleep meanwhile. False once the end is
// asked for.
bool wait_for_messages();

} // namespace win32

#endif
