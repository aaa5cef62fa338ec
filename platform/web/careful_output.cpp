// In a web page, standard output and standard error are the page's own
// text: a write never waits, and nothing needs to be done.
#include "platform/pc/careful_output.h"

namespace pc {

void write_text_carefully() {}

} // namespace pc
