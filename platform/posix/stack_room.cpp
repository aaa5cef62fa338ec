#include "platform/posix/stack_room.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace posix {

namespace {

// A loader's 64 KiB buffer, the frames of the show and the room's own
// below it, and room to spare.
constexpr rlim_t needed_stack = rlim_t{256} * 1024;

} // namespace

void require_stack_room()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed_stack)
        return;
    std::fprintf(stderr, "diaporama: pile trop petite (%lu Kio, il en faut %lu)\n",
                 static_cast<unsigned long>(limit.rlim_cur / 1024),
                 static_cast<unsigned long>(needed_stack / 1024));
    std::exit(1);
}

} // namespace posix
