// What a DOS compiler's <conio.h> gives the program: the console's key
// reading and the I/O ports.
#ifndef PLATFORM_SEAM_CONIO_H
#define PLATFORM_SEAM_CONIO_H

#include <cstdint>

// DOS direct console input (interrupt 21h, function 07h): waits for one
// keystroke and returns its character, without echo. An extended key gives
// 0 and then its scan code on the next call; Ctrl-C is just character 3.
int getch();

// Writes one byte to an I/O port. The VGA DAC's ports 3C8h and 3C9h are
// the ones that this PC answers.
void outp(uint16_t port, uint8_t value);

#endif
