// A room's module as another build would make it: its entry must never be
// called by a show that it does not belong to. Built with the stamp of
// FOREIGN_STAMP, or with none.
#include <cstddef>
#include <cstdio>
#include <unistd.h>

extern "C" {

#ifdef FOREIGN_STAMP
extern const char diaporama_room_stamp[];
const char diaporama_room_stamp[] = FOREIGN_STAMP;
#endif

void *diaporama_open_room(char * /*error*/, std::size_t /*size*/)
{
    std::fputs("the foreign room was opened\n", stderr);
    _exit(3);
}

} // extern "C"
