/*
 * Points the global screen pointer at segment A000h, where VGA graphics memory starts.
 */
#include "vga/vga.h"

#include "platform/dos.h"

char *ecran = static_cast<char *>(MK_FP(0xA000, 0));
