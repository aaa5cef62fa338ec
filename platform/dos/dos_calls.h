// The DOS services (interrupt 21h) that the runtime uses. DOS takes
// buffers as 16-bit offsets in DS: they must lie in the program's first
// 64 KiB, as the runtime's own buffers and the program's data do.
#ifndef PLATFORM_DOS_DOS_CALLS_H
#define PLATFORM_DOS_DOS_CALLS_H

#include <cstdint>

namespace dos {

inline uint16_t offset_of(const void *address)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address));
}

// Function 3Dh, read only: false if the file cannot be opened.
inline bool open_file(const char *name, uint16_t &handle)
{
    bool failed;
    uint16_t ax = 0x3D00;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(offset_of(name)) : "memory");
    handle = ax;
    return !failed;
}

// Function 3Fh: the number of bytes read, 0 at the end of the file or on
// an error.
inline uint16_t read_file(uint16_t handle, void *buffer, uint16_t count)
{
    bool failed;
    uint16_t ax = 0x3F00;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(count), "d"(offset_of(buffer))
                 : "memory");
    return failed ? 0 : ax;
}

// Function 42h: moves the file pointer by `offset` from the start (0), the
// current position (1) or the end (2); gives the new position, or -1.
inline int32_t seek_file(uint16_t handle, uint8_t origin, int32_t offset)
{
    bool failed;
    uint16_t ax = static_cast<uint16_t>(0x4200 | origin);
    uint16_t dx = static_cast<uint16_t>(offset);
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "=@ccc"(failed)
                 : "b"(handle), "c"(static_cast<uint16_t>(offset >> 16)));
    if (failed)
        return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(dx) << 16 | ax);
}

// Function 3Eh.
inline void close_file(uint16_t handle)
{
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle));
}

// Function 40h: to standard output with handle 1.
inline void write_file(uint16_t handle, const void *bytes, uint16_t count)
{
    uint16_t ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle), "c"(count), "d"(offset_of(bytes)) : "memory");
}

// Function 07h: direct console input, without echo and without Ctrl-C.
inline uint8_t console_input()
{
    uint16_t ax = 0x0700;
    asm volatile("int $0x21" : "+a"(ax));
    return static_cast<uint8_t>(ax);
}

} // namespace dos

#endif
