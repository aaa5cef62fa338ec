// Writes the fuzzers' first inputs besides the sample pictures: small files
// like those of the unit tests, each reaching one path of its loader.
// Usage: make_seeds PCX_FOLDER BMP_FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/picture_bytes.h"

namespace {

// Each entry's bytes count up, so that every DAC register gets a colour
// of its own.
Bytes colour_table(std::size_t entries, std::size_t entry_size)
{
    Bytes table(entries * entry_size);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i);
    return table;
}

// Files as the loaders read them, with colour tables whose bytes count up.
Bytes pcx_seed(const Bytes &coded) { return pcx_file(coded, colour_table(256, 3)); }
Bytes bmp_seed(const Bytes &rows) { return bmp_file(rows, colour_table(256, 4)); }

// 64,000 pixels in runs of 63: the last run goes past the picture's end.
Bytes whole_picture_in_runs()
{
    Bytes coded;
    for (int run = 0; run * 63 < 64000; ++run)
        coded = coded + Bytes{0xFF, static_cast<uint8_t>(run)};
    return coded;
}

// Files far larger than any picture: the loaders stop at the picture's
// end, or at the end of its rows, and must not read further. The zero runs,
// which write nothing, once kept the PCX loader reading to the file's end.
constexpr std::size_t larger_than_a_picture = 320 * 1024;

void write(const std::filesystem::path &file, const Bytes &bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds PCX_FOLDER BMP_FOLDER\n");
        return 1;
    }
    const std::filesystem::path pcx = argv[1];
    const std::filesystem::path bmp = argv[2];
    std::filesystem::create_directories(pcx);
    std::filesystem::create_directories(bmp);

    write(pcx / "literals.pcx", pcx_seed({0x00, 0x01, 0xBF}));
    write(pcx / "runs.pcx", pcx_seed({0xC1, 0x07, 0xFF, 0x09, 0xC1, 0xC0, 0xC1, 0xFF}));
    write(pcx / "zero_run.pcx", pcx_seed({0xC0, 0x33, 0x44}));
    write(pcx / "whole_picture.pcx", pcx_seed(whole_picture_in_runs()));
    write(pcx / "ends_inside_a_run.pcx", repeat(128, 0) + Bytes{0x11, 0xC5});
    write(pcx / "ends_after_a_zero_run_code.pcx", repeat(128, 0) + Bytes{0x11, 0xC0});
    write(pcx / "no_colour_table.pcx", repeat(128, 0) + Bytes{0x01});
    write(pcx / "shorter_than_its_header.pcx", repeat(100, 0x41));
    write(pcx / "zero_runs_only.pcx", pcx_seed(repeat(larger_than_a_picture, 0xC0)));
    write(pcx / "more_than_the_picture.pcx",
          pcx_seed(whole_picture_in_runs() + repeat(larger_than_a_picture, 0x01)));

    write(bmp / "colours_only.bmp", bmp_seed({}));
    write(bmp / "two_rows.bmp", bmp_seed(repeat(320, 1) + repeat(320, 2)));
    write(bmp / "ends_inside_a_row.bmp", bmp_seed(repeat(320, 1) + repeat(160, 2)));
    write(bmp / "short_colour_table.bmp", repeat(54, 0) + repeat(8, 0xFF));
    write(bmp / "headers_only.bmp", repeat(54, 0));
    write(bmp / "shorter_than_its_headers.bmp", repeat(10, 0x42));
    write(bmp / "more_rows_than_the_picture.bmp", bmp_seed(repeat(larger_than_a_picture, 0x03)));
    return 0;
}
