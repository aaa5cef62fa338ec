// DOS's files in a web page: the pictures that the page fetched, or that
// were dropped on it, read where the page keeps them (Module.files, as the
// server sent them), and the program's standard output and error, which go
// to the text screen. These are the C library's own ways to the files (the
// system calls that Emscripten's runtime would otherwise carry a whole file
// system in JavaScript for): the program only reads its pictures, so a file
// is read-only, and nothing else is there.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <emscripten.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <wasi/api.h>

#include <dos.h>

#include "platform/web/page.h"

namespace {

// The page's files, by name (as DOS names, in any case): their index, -1 if
// the page has none under it; their size; `count` bytes of one from
// `position` into `target`, how many there were. A file that the program
// has closed is given back to the page, which lets go of its bytes: the
// show reads each picture once, and a picture can be hundreds of
// megabytes.
// The scripts are JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(int, js_find_file, (const char *name), {
    const wanted = UTF8ToString(name).toLowerCase();
    const index = Module.files.findIndex(file => file[1] && file[0].toLowerCase() == wanted);
    Module.found = Module.found || index >= 0;
    return index;
});
EM_JS(double, js_file_size, (int index), { return Module.files[index][1].length; });
EM_JS(int, js_read_file, (int index, double position, uint8_t *target, int count), {
    const bytes = Module.files[index][1].subarray(position, position + count);
    HEAPU8.set(bytes, target);
    return bytes.length;
});
EM_JS(void, js_release_file, (int index), { Module.files[index][1] = null; });
// clang-format on

constexpr int first_file = 3; // after standard input, output and error
constexpr int max_files = 8;

struct OpenFile {
    int index = -1; // in the page's files; -1: not open
    uint64_t position = 0;
};
OpenFile open_files[max_files];

OpenFile *file_of(int fd)
{
    if (fd < first_file || fd >= first_file + max_files || open_files[fd - first_file].index < 0)
        return nullptr;
    return &open_files[fd - first_file];
}

bool standard(int fd) { return fd >= 0 && fd < first_file; }

} // namespace

extern "C" {

long __syscall_open(long path, long flags, ...)
{
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0)
        return -EROFS;
    const int index = js_find_file(reinterpret_cast<const char *>(path));
    if (index < 0)
        return -ENOENT;
    for (int slot = 0; slot < max_files; ++slot) {
        if (open_files[slot].index < 0) {
            open_files[slot] = {index, 0};
            return first_file + slot;
        }
    }
    return -EMFILE;
}

long __syscall_fstat64(long fd, long buffer)
{
    auto *status = reinterpret_cast<struct stat *>(buffer);
    *status = {};
    if (standard(static_cast<int>(fd))) {
        status->st_mode = S_IFIFO | 0600;
        return 0;
    }
    const OpenFile *file = file_of(static_cast<int>(fd));
    if (file == nullptr)
        return -EBADF;
    status->st_mode = S_IFREG | 0444;
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(js_file_size(file->index));
    status->st_blksize = 4096;
    return 0;
}

long __syscall_fcntl64(long fd, long command, ...)
{
    if (!standard(static_cast<int>(fd)) && file_of(static_cast<int>(fd)) == nullptr)
        return -EBADF;
    switch (command) {
    case F_GETFL:
        return standard(static_cast<int>(fd)) ? O_RDWR : O_RDONLY;
    case F_SETFL:
    case F_GETFD:
    case F_SETFD:
        return 0;
    default:
        return -EINVAL;
    }
}

long __syscall_ioctl(long fd, long /*request*/, ...)
{
    return standard(static_cast<int>(fd)) || file_of(static_cast<int>(fd)) != nullptr ? -ENOTTY : -EBADF;
}

// Nothing in a page is ever waited for: everything is ready.
long __syscall_poll(long descriptors, long count, long /*timeout*/)
{
    auto *entries = reinterpret_cast<pollfd *>(descriptors);
    for (long i = 0; i < count; ++i)
        entries[i].revents = static_cast<short>(entries[i].events & (POLLIN | POLLOUT));
    return count;
}

long __syscall_unlink(long /*path*/) { return -EROFS; }

long __syscall_getdents64(long /*fd*/, long /*entries*/, long /*count*/) { return -ENOTDIR; }

__wasi_errno_t __wasi_fd_close(__wasi_fd_t fd)
{
    if (standard(static_cast<int>(fd)))
        return 0;
    OpenFile *file = file_of(static_cast<int>(fd));
    if (file == nullptr)
        return __WASI_ERRNO_BADF;
    const int index = file->index;
    file->index = -1;
    for (const OpenFile &other : open_files)
        if (other.index == index)
            return 0;
    js_release_file(index);
    return 0;
}

__wasi_errno_t __wasi_fd_fdstat_get(__wasi_fd_t fd, __wasi_fdstat_t *stat)
{
    *stat = {};
    if (standard(static_cast<int>(fd)))
        stat->fs_filetype = __WASI_FILETYPE_UNKNOWN; // no terminal: the page's text
    else if (file_of(static_cast<int>(fd)) != nullptr)
        stat->fs_filetype = __WASI_FILETYPE_REGULAR_FILE;
    else
        return __WASI_ERRNO_BADF;
    return 0;
}

__wasi_errno_t __wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t *iovs, size_t iovs_len, __wasi_size_t *nread)
{
    *nread = 0;
    if (fd == 0)
        return 0; // standard input is empty
    OpenFile *file = file_of(static_cast<int>(fd));
    if (file == nullptr)
        return __WASI_ERRNO_BADF;
    for (size_t i = 0; i < iovs_len; ++i) {
        const int count = js_read_file(file->index, static_cast<double>(file->position), iovs[i].buf,
                                       static_cast<int>(iovs[i].buf_len));
        file->position += static_cast<uint64_t>(count);
        *nread += static_cast<__wasi_size_t>(count);
        if (static_cast<size_t>(count) < iovs[i].buf_len)
            break;
    }
    return 0;
}

__wasi_errno_t __wasi_fd_seek(__wasi_fd_t fd, __wasi_filedelta_t offset, __wasi_whence_t whence,
                              __wasi_filesize_t *newoffset)
{
    OpenFile *file = file_of(static_cast<int>(fd));
    if (file == nullptr)
        return standard(static_cast<int>(fd)) ? __WASI_ERRNO_SPIPE : __WASI_ERRNO_BADF;
    int64_t base = 0;
    if (whence == __WASI_WHENCE_CUR)
        base = static_cast<int64_t>(file->position);
    else if (whence == __WASI_WHENCE_END)
        base = static_cast<int64_t>(js_file_size(file->index));
    else if (whence != __WASI_WHENCE_SET)
        return __WASI_ERRNO_INVAL;
    if (base + offset < 0)
        return __WASI_ERRNO_INVAL;
    file->position = static_cast<uint64_t>(base + offset);
    *newoffset = file->position;
    return 0;
}

// Standard output and error: the text screen's.
__wasi_errno_t __wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t *iovs, size_t iovs_len,
                               __wasi_size_t *nwritten)
{
    *nwritten = 0;
    if (fd != 1 && fd != 2)
        return __WASI_ERRNO_BADF;
    for (size_t i = 0; i < iovs_len; ++i) {
        web::write_text({iovs[i].buf, iovs[i].buf_len});
        *nwritten += static_cast<__wasi_size_t>(iovs[i].buf_len);
    }
    return 0;
}

} // extern "C"

// DOS's way of opening a file: the open above finds the page's files by
// their names in any letter case, and a page has no folders, so the C
// library's own opening is DOS's.
FILE *dos_fopen(const char *name, const char *mode) { return std::fopen(name, mode); }
