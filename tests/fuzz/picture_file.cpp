#include "tests/fuzz/picture_file.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::perror(what);
    std::abort();
}

} // namespace

PictureFile::PictureFile() : fd_(memfd_create("picture", MFD_CLOEXEC))
{
    if (fd_ < 0)
        fail("memfd_create");
    // Opening this name opens the file afresh, with its own position, as
    // fopen does for a file on disk.
    name_ = "/proc/self/fd/" + std::to_string(fd_);
}

PictureFile::~PictureFile() { close(fd_); }

void PictureFile::write(const uint8_t *data, std::size_t size) const
{
    if (ftruncate(fd_, 0) != 0)
        fail("ftruncate");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (written <= 0)
            fail("pwrite");
        done += static_cast<std::size_t>(written);
    }
}
