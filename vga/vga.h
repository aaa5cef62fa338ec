// The VGA as the show and the picture loaders use it: the BIOS mode
// switch, one DAC colour register at a time, and the display memory.
#ifndef VGA_VGA_H
#define VGA_VGA_H

#include <cstdint>

// Display memory at segment A000h: in mode 13h, 200 rows of 320 pixels.
extern char *ecran;

void setmode(uint16_t mode);
void setpal(uint8_t coul, uint8_t r, uint8_t g, uint8_t b);

#endif
