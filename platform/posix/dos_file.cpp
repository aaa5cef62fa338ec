// DOS's way of opening a file, on Linux: a name in any letter case, no
// directory, and a FIFO or a device read as the show waits on it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <dos.h>

#include "platform/pc/dos_names.h"
#include "platform/pc/presenter.h"
#include "platform/pc/show_end.h"
#include "platform/pc/video_mode.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/signal_wait.h"

namespace posix {

namespace {

// Opened without waiting: a FIFO with no writer, or a device, would hold an
// ordinary open; -1 with errno as open left it.
int open_without_waiting(const char *name)
{
    for (;;) {
        const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
        // An interrupted open is no missing file: once more, unless the
        // user has ended the show meanwhile.
        if (end_requested())
            pc::end_show();
    }
}

// Until `fd` has something to read, or its writer went; the show ends
// there if the user ends it meanwhile.
void wait_readable(int fd)
{
    if (pc::Presenter *screen = pc::graphics_screen()) {
        if (!screen->wait_readable(fd))
            pc::end_show();
        return;
    }
    const SignalWait ending{};
    std::array<pollfd, 1> descriptor{{{fd, POLLIN, 0}}};
    while (ending.poll(descriptor, nullptr) < 0 && errno == EINTR) {
        if (end_requested())
            pc::end_show();
    }
}

// What a FIFO or a device gives, up to its end, as a file that can be
// seeked like a file on disk: a picture has its colour table at the end.
// Before each read the show waits as at a key, so that the ways out still
// work; a source that never ends is taken as its first `max_bytes` bytes.
FILE *file_of_contents(int source, const char *mode)
{
    constexpr std::size_t max_bytes = 16 << 20;
    const int copy = memfd_create("picture", MFD_CLOEXEC);
    if (copy < 0) {
        close(source);
        return nullptr;
    }
    std::array<char, 65536> chunk{};
    std::size_t total = 0;
    while (total < max_bytes) {
        // A FIFO reads as ended while no writer has come: wait for one.
        wait_readable(source);
        const ssize_t count = read(source, chunk.data(), std::min(chunk.size(), max_bytes - total));
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (count <= 0)
            break; // the end, or what cannot be read ends the file as DOS's read would
        if (::write(copy, chunk.data(), static_cast<std::size_t>(count)) != count)
            break;
        total += static_cast<std::size_t>(count);
    }
    close(source);
    lseek(copy, 0, SEEK_SET);
    FILE *file = fdopen(copy, mode);
    if (file == nullptr)
        close(copy);
    return file;
}

// A file's bytes in memory, read and seeked as the file would be: a stream
// of the C library's over them (fopencookie), which owns them.
struct FileBytes {
    char *data;
    std::size_t size;
    std::size_t position;
};

ssize_t read_bytes(void *cookie, char *destination, std::size_t count)
{
    auto &file = *static_cast<FileBytes *>(cookie);
    const std::size_t left = file.position < file.size ? file.size - file.position : 0;
    count = std::min(count, left);
    std::memcpy(destination, file.data + file.position, count);
    file.position += count;
    return static_cast<ssize_t>(count);
}

// As lseek: a position before the start is refused and the file stays
// where it was; one past the end reads nothing.
int seek_bytes(void *cookie, off64_t *offset, int origin)
{
    auto &file = *static_cast<FileBytes *>(cookie);
    const off64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? static_cast<off64_t>(file.position)
                                              : static_cast<off64_t>(file.size);
    const off64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    file.position = static_cast<std::size_t>(target);
    *offset = target;
    return 0;
}

int close_bytes(void *cookie)
{
    auto *file = static_cast<FileBytes *>(cookie);
    std::free(file->data);
    delete file;
    return 0;
}

// An ordinary file of a picture's size, read whole in one call and given as
// a stream over its bytes: the loaders seek to the colour table at the end
// and back, which a stream on the file itself answers by reading the file
// twice, in several calls. Null, with `fd` still open, if it cannot be.
FILE *file_in_memory(int fd, std::size_t size, const char *mode)
{
    auto *file = new FileBytes{static_cast<char *>(std::malloc(std::max<std::size_t>(size, 1))), 0, 0};
    if (file->data == nullptr) {
        delete file;
        return nullptr;
    }
    // What cannot be read ends the file, as DOS's read would.
    while (file->size < size) {
        const ssize_t count = read(fd, file->data + file->size, size - file->size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        file->size += static_cast<std::size_t>(count);
    }
    FILE *stream = fopencookie(file, mode, {read_bytes, nullptr, seek_bytes, close_bytes});
    if (stream == nullptr) {
        close_bytes(file);
        return nullptr;
    }
    close(fd);
    return stream;
}

// A file opened without waiting, as fopen would give it: an ordinary file
// as it is; a directory not at all, as DOS cannot open one (access denied);
// anything else (FIFO, device, socket) as what it gives.
FILE *as_dos_file(int fd, const char *mode)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0) {
        close(fd);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        close(fd);
        errno = EACCES;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode))
        return file_of_contents(fd, mode);
    // A picture's file is some tens of kilobytes; anything far larger is
    // read from the file as it goes.
    constexpr off_t in_memory_limit = 1 << 20;
    if (status.st_size <= in_memory_limit) {
        if (FILE *file = file_in_memory(fd, static_cast<std::size_t>(status.st_size), mode))
            return file;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, mode);
    if (file == nullptr)
        close(fd);
    return file;
}

} // namespace

} // namespace posix

FILE *dos_fopen(const char *name, const char *mode)
{
    // The show only reads: other modes are the C library's own.
    if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
        return std::fopen(name, mode);
    int fd = posix::open_without_waiting(name);
    if (fd < 0 && errno == ENOENT) {
        if (const auto match = pc::find_ignoring_case(name))
            fd = posix::open_without_waiting(match->c_str());
        else
            errno = ENOENT;
    }
    if (fd < 0)
        return nullptr;
    return posix::as_dos_file(fd, mode);
}
