#include "platform/pc/code_page_437.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace pc {

std::vector<uint8_t> cp437_from_utf8(std::string_view utf8)
{
    std::vector<uint8_t> characters;
    iconv_t converter = iconv_open("CP437", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (const char c : utf8)
            characters.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<uint8_t>(c) : '?');
        return characters;
    }

    std::string input(utf8);
    char *in = input.data();
    size_t in_left = input.size();
    while (in_left > 0) {
        char out[8];
        char *out_end = out;
        size_t out_left = sizeof out;
        const size_t result = iconv(converter, &in, &in_left, &out_end, &out_left);
        characters.insert(characters.end(), out, out_end);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character that code page 437 lacks, or broken UTF-8: skip
            // the rest of that character.
            characters.push_back('?');
            do {
                ++in;
                --in_left;
            } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    iconv_close(converter);
    return characters;
}

} // namespace pc
