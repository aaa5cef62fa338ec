// The keyboard and the I/O ports of <conio.h>.

#include "platform/dos/dos_calls.h"

#include <conio.h>

int getch() { return dos::console_input(); }

void outp(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
