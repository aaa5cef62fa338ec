// The software interrupts that this PC answers: the BIOS video service's
// function 00h, set video mode. Registers pass through unchanged.
#include <dos.h>

#include "platform/pc/video_mode.h"

void int86(int interrupt, const REGS *in, REGS *out)
{
    const uint16_t ax = in->x.ax;
    *out = *in;
    const auto function = static_cast<uint8_t>(ax >> 8);
    if (interrupt == 0x10 && function == 0x00)
        pc::set_video_mode(static_cast<uint8_t>(ax & 0xFF));
}
