#include "vga/vga.h"

#include <conio.h>

// The write index is set on every call: nothing relies on the DAC moving on
// to the next register by itself.
void setpal(uint8_t coul, uint8_t r, uint8_t g, uint8_t b)
{
    outp(0x3C8, coul);
    outp(0x3C9, r);
    outp(0x3C9, g);
    outp(0x3C9, b);
}
