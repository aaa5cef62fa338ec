// libFuzzer target: any bytes at all as the show's BMP picture.
#include <cstddef>
#include <cstdint>

#include "pictures/pictures.h"
#include "tests/fuzz/load_and_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    load_and_check(data, size, [](const char *name, char *image) { return loadbmp(name, 320, 200, image); });
    return 0;
}
