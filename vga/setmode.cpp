#include "vga/vga.h"

#include <dos.h>

// BIOS video service, function 00h: AH = 0, AL = mode number.
void setmode(uint16_t mode)
{
    union REGS regs;

    regs.x.ax = mode;
    int86(0x10, &regs, &regs);
}
