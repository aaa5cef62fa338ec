// The page's program. The show's own main is compiled under another name
// (diaporama_show). The program ends by returning, never by exit(): after
// the show has slept at a key wait, exit() would throw Emscripten's exit
// status out of the browser's event that woke it, an uncaught exception in
// the page's console; and the page stays, so that nothing needs tearing down.
#include <cstdio>

#include "platform/web/page.h"

int diaporama_show();

namespace {

// Called through a pointer, so that the show stays a function of its own,
// which the sleep instruments by name, and is not inlined here.
int (*volatile const show)() = diaporama_show;

} // namespace

int main()
{
    const int status = show();
    // Without its file system, Emscripten's runtime flushes no stream: what
    // the show wrote last (the signature's last line, which no new line
    // ends) would never reach the text screen.
    std::fflush(nullptr);
    web::show_ended();
    return status;
}
