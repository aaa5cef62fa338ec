// The I/O ports that this PC answers: the DAC's. Writes to any other port
// go nowhere, as on a bus with nothing behind that address.
#include "platform/pc/dac.h"

#include <conio.h>

void outp(uint16_t port, uint8_t value)
{
    switch (port) {
    case 0x3C8:
        pc::dac.set_write_index(value);
        break;
    case 0x3C9:
        pc::dac.write_data(value);
        break;
    default:
        break;
    }
}
