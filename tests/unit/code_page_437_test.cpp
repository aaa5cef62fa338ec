// Text typed on the keyboard, as the PC's character set has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/pc/code_page_437.h"

namespace {

TEST(CodePage437, TextTakesCodePage437)
{
    const std::pair<const char *, std::vector<uint8_t>> cases[] = {
        {"a", {'a'}},
        {"A", {'A'}},
        {" ", {' '}},
        {"é", {0x82}},
        {"ç", {0x87}},
        {"à", {0x85}},
        {"£", {0x9C}},
        {"ab", {'a', 'b'}},
        {"€", {'?'}},
        {"x€y", {'x', '?', 'y'}},
    };
    for (const auto &[text, characters] : cases)
        EXPECT_EQ(pc::cp437_from_utf8(text), characters) << text;
}

} // namespace
