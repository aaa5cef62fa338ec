// One load as the show does it, of a file holding the fuzzer's bytes, and
// what must hold after it whatever the bytes were: the loader said it
// loaded the file (1), it wrote every DAC register 6-bit intensities, and the
// loader read the file no more often than a picture of 64,000 pixels can
// need. Anything else aborts, which libFuzzer reports as a crash with the
// input that caused it. Writes outside the 64 KiB target are AddressSanitizer's
// to report, and a loader that does not end is libFuzzer's -timeout.
#ifndef TESTS_FUZZ_LOAD_AND_CHECK_H
#define TESTS_FUZZ_LOAD_AND_CHECK_H

#include <cstddef>
#include <cstdint>

// A loader called as the show calls it: the file's name, the screen.
using Loader = int (*)(const char *name, char *image);

void load_and_check(const uint8_t *data, std::size_t size, Loader load);

#endif
