// Loads one picture as the show does and writes what it left behind to
// standard output: the 256 colour registers (red, green, blue, 6 bits each,
// 768 bytes), then the screen (64000 bytes, top row first). The kind of
// file is taken from its name's extension, .pcx or .bmp. Exit status 2 if
// the loader could not open the file.
#include <cstdio>
#include <cstring>

#include "pictures/pictures.h"
#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"
#include "vga/vga.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_dump PICTURE.pcx|PICTURE.bmp\n");
        return 1;
    }
    const char *name = argv[1];
    const std::size_t length = std::strlen(name);
    const bool bmp = length >= 4 && strcasecmp(name + length - 4, ".bmp") == 0;

    const int loaded = bmp ? loadbmp(name, 320, 200, ecran) : loadpcx(name, 64000, ecran);
    if (loaded == 0)
        return 2;

    for (int index = 0; index < pc::Dac::register_count; ++index) {
        const pc::Rgb c = pc::dac.colour(static_cast<uint8_t>(index));
        const unsigned char triple[3] = {c.r, c.g, c.b};
        std::fwrite(triple, 1, sizeof triple, stdout);
    }
    std::fwrite(pc::display_memory.data(), 1, 64000, stdout);
    return 0;
}
