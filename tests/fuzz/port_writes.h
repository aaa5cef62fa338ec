// What the loader wrote to the DAC's data port (3C9h) since the reset, as
// it wrote it: the DAC keeps only each value's low 6 bits, so a loader that
// forgets to drop the two low bits of an 8-bit intensity cannot be seen in
// the registers, only here. The fuzz targets are linked with
// -Wl,--wrap=_Z4outpth (outp's name to the linker), so that every write to
// a port goes through here first.
#ifndef TESTS_FUZZ_PORT_WRITES_H
#define TESTS_FUZZ_PORT_WRITES_H

#include <cstddef>
#include <cstdint>

struct DacDataWrites {
    std::size_t count;         // writes to 3C9h
    std::size_t beyond_6_bits; // of which held a value above 63
    uint8_t largest;           // the largest value written, 0 when none
};

void reset_port_writes();
[[nodiscard]] DacDataWrites dac_data_writes();

#endif
