#include "tests/fuzz/load_and_check.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/file_extent.h"
#include "tests/fuzz/picture_file.h"
#include "tests/fuzz/port_writes.h"

namespace {

// How far a loader may read into its file: the PCX's coded pixels start at
// 128; a code that writes pixels takes at most two bytes (a run of one) and
// 64,000 such codes end the picture; runs of zero, which write nothing, end
// it once there are more of them than pixels. The BMP's 200 rows end at
// 1078 + 64,000. A loader that reads further works in proportion to the
// file, not to the picture. The -timeout cannot see that: the largest input
// is read to its end in milliseconds.
constexpr long pixels = 64000;
constexpr long reach = 128 + 2 * pixels + 2 * (pixels + 1);

[[noreturn]] void fail(const char *what, std::size_t value)
{
    std::fprintf(stderr, "load_and_check: %s (%zu)\n", what, value);
    std::abort();
}

// Every register is loaded, each with three 6-bit intensities as written
// to the data port: the DAC would drop the top bits of a larger value
// without a trace.
void check_dac_writes()
{
    constexpr std::size_t intensities = 256 * 3;
    const DacDataWrites writes = dac_data_writes();
    if (writes.count != intensities)
        fail("intensities written to port 3C9h, not one for each of 256 registers' three", writes.count);
    if (writes.beyond_6_bits != 0)
        fail("intensity beyond 6 bits written to port 3C9h", writes.largest);
}

} // namespace

void load_and_check(const uint8_t *data, std::size_t size, Loader load)
{
    static const PictureFile file;
    // The screen is a heap block of exactly one 64 KiB segment, so that
    // AddressSanitizer's red zones lie right against both of its ends.
    static std::vector<char> segment(65536);

    file.write(data, size);
    reset_file_extent();
    reset_port_writes();

    const int loaded = load(file.name(), segment.data());

    const long extent = file_extent();
    if (loaded != 1) {
        std::fprintf(stderr, "load_and_check: the file opened, yet the loader returned %d\n", loaded);
        std::abort();
    }
    if (extent < 0) {
        std::fprintf(stderr, "load_and_check: the loader left its file open\n");
        std::abort();
    }
    if (extent > reach)
        fail("bytes into the file at its close, more than 64,000 pixels can need",
             static_cast<std::size_t>(extent));
    check_dac_writes();
}
