// Far pointers and the memory routines. The program's addresses are 32-bit
// offsets from its segment's base, which the start-up records; with the
// data segments' 4 GiB limit they reach any real-mode address above it.
#include <cstring>

#include <dos.h>

extern "C" uint32_t dos_segment_base;

void *MK_FP(uint16_t segment, uint16_t offset)
{
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    return reinterpret_cast<void *>(linear - dos_segment_base);
}

// ES is the program's segment too, with the same limit: the string
// instructions take ES:EDI, and DS:ESI for the source.
extern "C" void *memset(void *destination, int value, size_t count)
{
    void *edi = destination;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(edi), "+c"(count) : "a"(value) : "memory");
    return destination;
}

extern "C" void *memcpy(void *destination, const void *source, size_t count)
{
    void *edi = destination;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(edi), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

extern "C" size_t strlen(const char *text)
{
    size_t length = 0;
    while (text[length] != 0)
        length++;
    return length;
}
