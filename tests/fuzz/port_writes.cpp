#include "tests/fuzz/port_writes.h"

#include <algorithm>

namespace {

// Only the loader writes to ports, on the fuzzer's one thread of loads.
DacDataWrites writes{};

} // namespace

void reset_port_writes() { writes = {}; }

DacDataWrites dac_data_writes() { return writes; }

// The names are the linker's: --wrap=_Z4outpth sends every call of
// outp(uint16_t, uint8_t) to __wrap__Z4outpth, and __real__Z4outpth is the
// PC's own port.
extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): a name the linker gives
void __real__Z4outpth(uint16_t port, uint8_t value);

// NOLINTNEXTLINE(bugprone-reserved-identifier): a name the linker gives
void __wrap__Z4outpth(uint16_t port, uint8_t value)
{
    if (port == 0x3C9) {
        ++writes.count;
        if (value > 63)
            ++writes.beyond_6_bits;
        writes.largest = std::max(writes.largest, value);
    }
    __real__Z4outpth(port, value);
}
}
