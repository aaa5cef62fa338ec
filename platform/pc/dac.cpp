/*
 * Port writes arrive here a byte at a time: the index picks a register, three data bytes fill it,
 * and Frame reads it back through colour8.
 */
#include "platform/pc/dac.h"

namespace pc {

Dac dac;

void Dac::set_write_index(uint8_t index)
{
    write_index_ = index;
    component_ = 0;
}

void Dac::write_data(uint8_t value)
{
    const auto intensity = static_cast<uint8_t>(value & 0x3F);
    Rgb &target = registers_[write_index_];
    switch (component_) {
    case 0:
        target.r = intensity;
        break;
    case 1:
        target.g = intensity;
        break;
    default:
        target.b = intensity;
        break;
    }
    if (++component_ == 3) {
        component_ = 0;
        // The cast wraps 255 to 0, so the index stays inside the table.
        write_index_ = static_cast<uint8_t>(write_index_ + 1);
    }
}

Rgb Dac::colour8(uint8_t index) const
{
    const Rgb c = registers_[index];
    return {to_8bit(c.r), to_8bit(c.g), to_8bit(c.b)};
}

} // namespace pc
