// Text as the PC's character set has it: code page 437.
#ifndef PLATFORM_PC_CODE_PAGE_437_H
#define PLATFORM_PC_CODE_PAGE_437_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// The characters of UTF-8 text in code page 437; a character that it lacks,
// or broken UTF-8, becomes '?'.
std::vector<uint8_t> cp437_from_utf8(std::string_view utf8);

} // namespace pc

#endif
