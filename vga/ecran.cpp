/*
 * Defines ecran as a pointer to offset 0 of segment A000h.
 */
#include "vga/vga.h"

#include <dos.h>

char *ecran = static_cast<char *>(MK_FP(0xA000, 0));
