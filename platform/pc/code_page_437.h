// Text as the PC's character set has it: code page 437, by the PC's own
// table rather than the C library's converters, so that no target carries
// their tables and no process maps them.
#ifndef PLATFORM_PC_CODE_PAGE_437_H
#define PLATFORM_PC_CODE_PAGE_437_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The characters of UTF-8 text in code page 437; a character that it lacks,
// or broken UTF-8, becomes '?'. Characters below 80h are themselves.
std::vector<uint8_t> cp437_from_utf8(std::string_view utf8);

// What character `code` looks like on the PC's text screen, in Unicode:
// the 32 control codes and 7Fh have glyphs there too (☺, ♥, ⌂...); 0 is a
// blank.
char32_t cp437_glyph(uint8_t code);

// `character` appended to `utf8` as UTF-8.
void append_utf8(std::string &utf8, char32_t character);

} // namespace pc

#endif
