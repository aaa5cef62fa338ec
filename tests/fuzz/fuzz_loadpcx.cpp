// libFuzzer target: any bytes at all as the show's PCX picture.
#include <cstddef>
#include <cstdint>

#include "pictures/pictures.h"
#include "tests/fuzz/load_and_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    load_and_check(data, size, [](const char *name, char *image) { return loadpcx(name, 64000, image); });
    return 0;
}
