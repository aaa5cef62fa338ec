// Picture files built byte by byte, as the loaders read them, for the unit
// tests' fixtures and the fuzzers' seeds.
#ifndef TESTS_PICTURE_BYTES_H
#define TESTS_PICTURE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes repeat(std::size_t count, uint8_t value) { return Bytes(count, value); }

// A PCX file: 128 bytes of header, the coded pixels, then the marker 0x0C
// and the colour table (red, green, blue).
inline Bytes pcx_file(const Bytes &coded, const Bytes &colour_table = repeat(768, 0))
{
    return repeat(128, 0) + coded + Bytes{0x0C} + colour_table;
}

// A BMP file: 54 bytes of headers, the colour table (blue, green, red,
// reserved), then the rows, bottom row first.
inline Bytes bmp_file(const Bytes &rows, const Bytes &colour_table = repeat(1024, 0))
{
    return repeat(54, 0) + colour_table + rows;
}

#endif
