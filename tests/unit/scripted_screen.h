// A presenter for the unit tests of the PC's console: instead of a window,
// a script of what the user does while the show waits (keystrokes, or the
// end of the show), played at the next key wait.
#ifndef TESTS_UNIT_SCRIPTED_SCREEN_H
#define TESTS_UNIT_SCRIPTED_SCREEN_H

#include <deque>
#include <optional>

#include "platform/pc/keystroke.h"

namespace scripted_screen {

// A keystroke, or nothing for the user ending the show.
using Step = std::optional<pc::Keystroke>;

void add(Step step);
void clear();
// How many key waits found nothing left to do (a test that waits for more
// keys than it typed).
int waits_with_nothing();

} // namespace scripted_screen

#endif
