// The ways the show ends from the graphics screen, other than its own
// return from main: whatever ends it there gives the text screen back first.
#ifndef PLATFORM_PC_SHOW_END_H
#define PLATFORM_PC_SHOW_END_H

#include <string_view>

namespace pc {

// The user ended the show from the graphics screen: back to text, and the
// process ends with status 0 without another word.
[[noreturn]] void end_show();

// The graphics screen failed under the show (its terminal or window gave
// an error): back to text, `why` in one line on standard error, status 1.
[[noreturn]] void fail_show(std::string_view why);

} // namespace pc

#endif
