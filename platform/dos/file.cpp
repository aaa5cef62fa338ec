// Files for reading, through DOS. One file is open at a time: its buffer
// lies in the program's first 64 KiB, where DOS can fill it.
#include <cstdio>
#include <cstring>

#include <dos.h>

#include "platform/dos/dos_calls.h"

namespace {

constexpr uint16_t buffer_size = 16 * 1024;
unsigned char buffer[buffer_size];
FILE the_file;
bool in_use;

} // namespace

// DOS's names know no letter case, and DOS opens no folder as a file.
FILE *dos_fopen(const char *name, const char *mode) { return fopen(name, mode); }

// For reading only, and in binary whatever the mode says: files are read
// byte for byte.
extern "C" FILE *fopen(const char *name, const char *mode)
{
    uint16_t handle;
    if (mode[0] != 'r' || in_use || !dos::open_file(name, handle))
        return NULL;
    in_use = true;
    the_file = FILE{handle, buffer, buffer, 0, false};
    return &the_file;
}

extern "C" int dos_fill_buffer(FILE *file)
{
    if (file->moved) {
        if (dos::seek_file(file->handle, SEEK_SET, file->end_position) < 0)
            return EOF;
        file->moved = false;
    }
    const uint16_t count = dos::read_file(file->handle, buffer, buffer_size);
    file->end_position += count;
    file->next = buffer;
    file->end = buffer + count;
    if (count == 0)
        return EOF;
    return *file->next++;
}

extern "C" size_t fread(void *destination, size_t size, size_t count, FILE *file)
{
    const size_t wanted = size * count;
    auto *to = static_cast<unsigned char *>(destination);
    size_t done = 0;
    while (done < wanted) {
        if (file->next == file->end) {
            const int first = dos_fill_buffer(file);
            if (first == EOF)
                break;
            to[done++] = static_cast<unsigned char>(first);
            continue;
        }
        size_t part = static_cast<size_t>(file->end - file->next);
        if (part > wanted - done)
            part = wanted - done;
        memcpy(to + done, file->next, part);
        file->next += part;
        done += part;
    }
    return size == 0 ? 0 : done / size;
}

// A position before the start of the file is refused, and the file stays
// where it was.
extern "C" int fseek(FILE *file, long offset, int origin)
{
    int32_t base = file->end_position - static_cast<int32_t>(file->end - file->next);
    if (origin == SEEK_END) {
        base = dos::seek_file(file->handle, SEEK_END, 0);
        file->moved = true;
        if (base < 0)
            return -1;
    }
    if (origin == SEEK_SET)
        base = 0;
    const int32_t position = base + offset;
    if (position < 0)
        return -1;
    file->end_position = position;
    file->next = file->end = buffer;
    file->moved = true;
    return 0;
}

extern "C" int fclose(FILE *file)
{
    dos::close_file(file->handle);
    in_use = false;
    return 0;
}
