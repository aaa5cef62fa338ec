#include "tests/fuzz/load_and_check.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/pc/dac.h"
#include "tests/fuzz/file_extent.h"
#include "tests/fuzz/picture_file.h"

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

void check_dac()
{
    for (int index = 0; index < pc::Dac::register_count; ++index) {
        const pc::Rgb c = pc::dac.colour(static_cast<uint8_t>(index));
        if (c.r > 63 || c.g > 63 || c.b > 63)
            fail("DAC register beyond 6 bits", static_cast<std::size_t>(index));
    }
}

} // namespace

void load_and_check(const uint8_t *data, std::size_t size, Loader load)
{
    static const PictureFile file;
    // The screen is a heap block of exactly one 64 KiB segment, so that
    // AddressSanitizer's red zones lie right against both of its ends.
    static std::vector<char> segment(65536);

    file.write(data, size);
    pc::dac = pc::Dac{};
    reset_file_extent();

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
        fail("bytes into the file at its close, more than 64,000 pixels can need", static_cast<std::size_t>(extent));
    check_dac();
}
