// What Emscripten's C library declares but lacks, for the PC's DOS files:
// memfd_create (a file in memory for what a FIFO gives) and ppoll (a wait
// on file descriptors). A page has neither FIFOs nor signals, so neither is
// reached there; these keep the PC's code whole.
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {

int memfd_create(const char * /*name*/, unsigned /*flags*/)
{
    char name[] = "/tmp/memfd-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

int ppoll(pollfd *descriptors, nfds_t count, const timespec *timeout, const sigset_t * /*mask*/)
{
    const int milliseconds =
        timeout == nullptr ? -1 : static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000);
    return poll(descriptors, count, milliseconds);
}

} // extern "C"
