// The console room decodes the bytes that the Linux console sends as the
// terminal room decodes them: each key of the console's keymap gives the
// same keystrokes through both, whole or a byte a read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drm/keys.h"
#include "platform/pc/key_buffer.h"
#include "platform/terminal/keys.h"

namespace {

struct Key {
    const char *name;
    std::string bytes;
};

void PrintTo(const Key &key, std::ostream *out) { *out << key.name; }

std::vector<pc::Keystroke> drain(pc::KeyBuffer &keys)
{
    std::vector<pc::Keystroke> got;
    while (const auto keystroke = keys.pop())
        got.push_back(*keystroke);
    return got;
}

// What a decoder makes of `bytes`, fed `step` bytes a read, then given the
// time that ends a sequence.
template <class Decoder>
std::vector<pc::Keystroke> decoded(const std::string &bytes, std::size_t step)
{
    Decoder decoder;
    pc::KeyBuffer keys;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        decoder.feed(bytes.substr(at, step), keys);
    decoder.timeout(keys);
    return drain(keys);
}

class ConsoleKeys : public ::testing::TestWithParam<Key> {};

TEST_P(ConsoleKeys, AsTheTerminalRoomDecodesThem)
{
    const std::string &bytes = GetParam().bytes;
    const std::vector<pc::Keystroke> terminal = decoded<terminal::KeyDecoder>(bytes, bytes.size());
    EXPECT_EQ(decoded<drm::KeyDecoder>(bytes, bytes.size()), terminal);
    EXPECT_EQ(decoded<drm::KeyDecoder>(bytes, 1), terminal);
}

// The strings of the kernel's keymap, which console-setup's keep, for the
// keys of a PC keyboard, plain and with Shift, Ctrl or Alt (and Shift+Tab as
// some keymaps send it); a few typed one after another.
INSTANTIATE_TEST_SUITE_P(
    Keymap, ConsoleKeys,
    ::testing::Values(Key{"letter", "a"}, Key{"shifted_letter", "A"}, Key{"digit", "7"}, Key{"space", " "},
                      Key{"enter", "\r"}, Key{"backspace", "\x7f"}, Key{"ctrl_backspace", "\b"}, Key{"tab", "\t"},
                      Key{"ctrl_c", "\x03"}, Key{"ctrl_z", "\x1a"}, Key{"escape", "\033"},
                      Key{"e_acute", "\xc3\xa9"}, Key{"euro", "\xe2\x82\xac"}, Key{"broken_utf8", "\xff"},
                      Key{"up", "\033[A"}, Key{"down", "\033[B"}, Key{"right", "\033[C"}, Key{"left", "\033[D"},
                      Key{"up_cursor_mode", "\033OA"}, Key{"left_cursor_mode", "\033OD"}, Key{"home", "\033[1~"},
                      Key{"insert", "\033[2~"}, Key{"delete", "\033[3~"}, Key{"end", "\033[4~"},
                      Key{"page_up", "\033[5~"}, Key{"page_down", "\033[6~"}, Key{"keypad_5", "\033[G"},
                      Key{"f1", "\033[[A"}, Key{"f2", "\033[[B"}, Key{"f3", "\033[[C"}, Key{"f4", "\033[[D"},
                      Key{"f5", "\033[[E"}, Key{"f6", "\033[17~"}, Key{"f7", "\033[18~"}, Key{"f8", "\033[19~"},
                      Key{"f9", "\033[20~"}, Key{"f10", "\033[21~"}, Key{"f11", "\033[23~"},
                      Key{"f12", "\033[24~"}, Key{"shift_f3", "\033[25~"}, Key{"shift_f8", "\033[34~"},
                      Key{"shift_tab", "\033[Z"}, Key{"alt_x", "\033x"}, Key{"alt_shift_x", "\033X"},
                      Key{"alt_5", "\0335"}, Key{"alt_comma", "\033,"}, Key{"alt_bracket", "\033["},
                      Key{"alt_o", "\033O"}, Key{"escape_twice", "\033\033"},
                      Key{"keys_in_a_row", "a\033[Ab\033[[Ec\033x\033"}, Key{"alt_a", "\033a"}));

} // namespace
