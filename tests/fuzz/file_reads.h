// How many times the process has read from a file since the last reset:
// the loaders' work, counted by calls to fread, fgetc and getc. The fuzz
// targets are linked with -Wl,--wrap for those functions, so that every
// call from the loaders goes through the counter first.
#ifndef TESTS_FUZZ_FILE_READS_H
#define TESTS_FUZZ_FILE_READS_H

#include <cstddef>

void reset_file_reads();
[[nodiscard]] std::size_t file_reads();

#endif
