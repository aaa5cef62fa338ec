// What a DOS compiler's <dos.h> gives the program: register sets for
// software interrupts, far pointers, and DOS's way of opening a file.
#ifndef PLATFORM_SEAM_DOS_H
#define PLATFORM_SEAM_DOS_H

#include <cstdint>
#include <cstdio>

struct WORDREGS {
    uint16_t ax, bx, cx, dx, si, di, cflag;
};

struct BYTEREGS {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};

union REGS {
    WORDREGS x;
    BYTEREGS h;
};

// Issues software interrupt `interrupt` with the registers of `in`; the
// registers after the call land in `out`. The BIOS video service (10h) is
// the one that this PC answers.
void int86(int interrupt, const REGS *in, REGS *out);

// The address of segment:offset. Only the VGA's display window at segment
// A000h is backed by memory; anything else gives a null pointer.
void *MK_FP(uint16_t segment, uint16_t offset);

// fopen with DOS's idea of a file name: letter case does not matter, and a
// directory cannot be opened as a file. Opening never waits. A FIFO or a
// device is read into a file of what it gave, and the show waits on it
// with its ways out working (platform/posix/dos_file.cpp).
FILE *dos_fopen(const char *name, const char *mode);

#endif
