#include "tests/fuzz/file_reads.h"

#include <atomic>
#include <cstdio>

namespace {

// libFuzzer's own threads may read files too.
std::atomic<std::size_t> reads{0};

} // namespace

void reset_file_reads() { reads.store(0, std::memory_order_relaxed); }

std::size_t file_reads() { return reads.load(std::memory_order_relaxed); }

// The names are the linker's: --wrap=fread sends every call of fread to
// __wrap_fread, and __real_fread is the C library's.
extern "C" {

size_t __real_fread(void *buffer, size_t size, size_t count, FILE *file);
int __real_fgetc(FILE *file);
int __real_getc(FILE *file);

size_t __wrap_fread(void *buffer, size_t size, size_t count, FILE *file)
{
    reads.fetch_add(1, std::memory_order_relaxed);
    return __real_fread(buffer, size, count, file);
}

int __wrap_fgetc(FILE *file)
{
    reads.fetch_add(1, std::memory_order_relaxed);
    return __real_fgetc(file);
}

int __wrap_getc(FILE *file)
{
    reads.fetch_add(1, std::memory_order_relaxed);
    return __real_getc(file);
}
}
