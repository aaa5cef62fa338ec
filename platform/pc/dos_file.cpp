#include "platform/pc/dos_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/pc/ending_signals.h"
#include "platform/pc/signal_wait.h"
#include "platform/pc/video_mode.h"

namespace pc {

namespace {

bool same_ignoring_case(const std::string &a, const std::string &b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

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
            end_show();
    }
}

// Until `fd` has something to read, or its writer went; the show ends
// there if the user ends it meanwhile.
void wait_readable(int fd)
{
    if (Presenter *screen = graphics_screen()) {
        if (!screen->wait_readable(fd))
            end_show();
        return;
    }
    const SignalWait ending{};
    std::array<pollfd, 1> descriptor{{{fd, POLLIN, 0}}};
    while (ending.poll(descriptor, nullptr) < 0 && errno == EINTR) {
        if (end_requested())
            end_show();
    }
}

// What a FIFO or a device gives, up to its end, as a file that can be
// seeked like a file on disk: a picture has its colour table at the end.
// Before each read the show waits as at a key, so that the ways out still
// work; a source that never ends is taken as its first `limit` bytes.
FILE *file_of_contents(int source, const char *mode)
{
    constexpr std::size_t limit = 16 << 20;
    const int copy = memfd_create("picture", MFD_CLOEXEC);
    if (copy < 0) {
        close(source);
        return nullptr;
    }
    std::array<char, 65536> chunk{};
    std::size_t total = 0;
    while (total < limit) {
        // A FIFO reads as ended while no writer has come: wait for one.
        wait_readable(source);
        const ssize_t count = read(source, chunk.data(), std::min(chunk.size(), limit - total));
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

// A file opened without waiting, as fopen would give it: an ordinary file
// as it is; a directory not at all, as DOS cannot open one (access denied);
// anything else (FIFO, device, socket) as what it gives.
FILE *as_dos_file(int fd, const char *mode)
{
    struct stat status {};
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
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, mode);
    if (file == nullptr)
        close(fd);
    return file;
}

} // namespace

std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path &path)
{
    const std::string wanted = path.filename().string();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";

    std::error_code error;
    std::optional<std::filesystem::path> found;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (same_ignoring_case(name, wanted) && (!found || name < found->filename().string()))
            found = path.has_parent_path() ? folder / name : std::filesystem::path(name);
    }
    return found;
}

} // namespace pc

FILE *dos_fopen(const char *name, const char *mode)
{
    // The show only reads: other modes are the C library's own.
    if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
        return std::fopen(name, mode);
    int fd = pc::open_without_waiting(name);
    if (fd < 0 && errno == ENOENT) {
        if (const auto match = pc::find_ignoring_case(name))
            fd = pc::open_without_waiting(match->c_str());
        else
            errno = ENOENT;
    }
    if (fd < 0)
        return nullptr;
    return pc::as_dos_file(fd, mode);
}
