// Text typed on the keyboard, as the PC's character set has it, and the
// characters of the PC's text screen as Unicode shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/code_page_437.h"

namespace {

TEST(CodePage437, TextTakesCodePage437)
{
    // clang-format off
    const std::pair<const char *, std::vector<uint8_t>> cases[] = {
        {"a", {'a'}},
        {"A", {'A'}},
        {" ", {' '}},
        {"\t", {'\t'}},
        {"é", {0x82}},
        {"ç", {0x87}},
        {"à", {0x85}},
        {"£", {0x9C}},
        {"ß", {0xE1}},
        {"µ", {0xE6}},
        {"░", {0xB0}},
        {"\u00A0", {0xFF}},
        {"ab", {'a', 'b'}},
        {"€", {'?'}},
        {"x€y", {'x', '?', 'y'}},
        {"😀", {'?'}},          // beyond the BMP
        {"\xC3", {'?'}},         // a lead byte at the end
        {"\xC3" "a", {'?', 'a'}}, // a lead byte without its continuation
        {"\x80z", {'?', 'z'}},   // a continuation byte alone
        {"\xC1\x81", {'?'}},     // overlong 'A'
        {"\xED\xA0\x80", {'?'}}, // a surrogate
        {"\xF4\x90\x80\x80", {'?'}}, // beyond U+10FFFF
        {"\xE9t\xE9", {'?', 't', '?'}}, // Latin-1, not UTF-8
    };
    // clang-format on
    for (const auto &[text, characters] : cases)
        EXPECT_EQ(pc::cp437_from_utf8(text), characters) << text;
}

// The table against the C library's own converter, for each of the 128
// characters above ASCII, both ways.
TEST(CodePage437, UpperHalfAgreesWithTheCLibrary)
{
    iconv_t converter = iconv_open("UTF-8", "CP437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int code = 0x80; code <= 0xFF; ++code) {
        char in = static_cast<char>(code);
        char out[8] = {};
        char *in_pointer = &in;
        char *out_pointer = out;
        size_t in_left = 1;
        size_t out_left = sizeof out;
        ASSERT_NE(iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left), static_cast<size_t>(-1));
        const std::string utf8(out, out_pointer);

        std::string glyph;
        pc::append_utf8(glyph, pc::cp437_glyph(static_cast<uint8_t>(code)));
        EXPECT_EQ(glyph, utf8) << code;
        EXPECT_EQ(pc::cp437_from_utf8(utf8), std::vector<uint8_t>{static_cast<uint8_t>(code)}) << code;
    }
    iconv_close(converter);
}

TEST(CodePage437, TextScreenGlyphs)
{
    const std::pair<uint8_t, char32_t> cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x0A, U'◙'}, {0x1F, U'▼'},
        {'A', U'A'},  {'~', U'~'},  {0x7F, U'⌂'}, {0x82, U'é'}, {0xDB, U'█'},
    };
    for (const auto &[code, glyph] : cases)
        EXPECT_EQ(pc::cp437_glyph(code), glyph) << int{code};
}

TEST(CodePage437, Utf8OfEachLength)
{
    // clang-format off
    const std::pair<char32_t, const char *> cases[] = {
        {U'A', "A"}, {U'é', "é"}, {U'░', "░"}, {U'😀', "😀"},
    };
    // clang-format on
    for (const auto &[character, utf8] : cases) {
        std::string text = "x";
        pc::append_utf8(text, character);
        EXPECT_EQ(text, std::string("x") + utf8);
    }
}

} // namespace
