// The page's program. The show's own main is compiled under another name
// (diaporama_show): after the show has slept at a key wait, the value that
// a main returns would be lost with the stack it returned to, so this main
// ends the program itself, with the show's status.
#include <cstdio>
#include <cstdlib>

int diaporama_show();

int main()
{
    // Without its file system, Emscripten's runtime flushes no stream at
    // exit: what the show wrote last (the signature's last line, which no
    // new line ends) would never reach the text screen.
    std::atexit([] { std::fflush(nullptr); });
    std::exit(diaporama_show());
}
