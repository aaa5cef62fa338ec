#include "tests/fuzz/file_extent.h"

#include <atomic>
#include <cstdio>

namespace {

// libFuzzer's own threads may close files too.
std::atomic<long> extent{-1};

} // namespace

void reset_file_extent() { extent.store(-1, std::memory_order_relaxed); }

long file_extent() { return extent.load(std::memory_order_relaxed); }

// The names are the linker's: --wrap=fclose sends every call of fclose to
// __wrap_fclose, and __real_fclose is the C library's.
extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): a name the linker gives
int __real_fclose(FILE *file);

// NOLINTNEXTLINE(bugprone-reserved-identifier): a name the linker gives
int __wrap_fclose(FILE *file)
{
    extent.store(std::ftell(file), std::memory_order_relaxed);
    return __real_fclose(file);
}
}
