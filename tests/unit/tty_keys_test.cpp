// PC keystrokes from the bytes of a terminal in raw mode: a terminal
// emulator's, and the Linux console's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/key_buffer.h"
#include "platform/tty_keys/key_decoder.h"

namespace {

using pc::character_key;
using pc::extended_key;
using pc::Keystroke;

// Feeds byte strings to a KeyDecoder and compares the keystrokes it puts in a KeyBuffer with
// tables of expected ones. Input goes in through feed(), incomplete() tells whether the decoder
// still holds bytes that could begin something longer, and timeout() makes it settle them; this
// function then empties the buffer in order. One table holds input that must settle without a
// timeout, another holds prefixes that need one, and the Linux console table mixes both and so
// ends in a timeout throughout. Decoder and buffer are local to a test or helper call, so no held
// bytes pass from one case to the next.
std::vector<Keystroke> drain(pc::KeyBuffer &keys)
{
    std::vector<Keystroke> got;
    // pop() gives something that tests false when the buffer has run out, so the loop stops on
    // emptiness and not on the value of a keystroke.
    while (const auto keystroke = keys.pop())
        got.push_back(*keystroke);
    return got;
}

struct BytesCase {
    const char *name;
    // Built from a literal without a length, so a NUL would cut it short. Hex escapes take as many
    // digits as follow, which is why "\xff" "a" is written in two pieces; octal ones stop at
    // three, so "\0331" is escape and then the digit 1.
    std::string bytes;
    // Left empty where the bytes must be swallowed without giving a key.
    std::vector<Keystroke> keystrokes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BytesCase. Failures then show the case's name in place of a dump of the object.
void PrintTo(const BytesCase &c, std::ostream *out) { *out << c.name; }

class TerminalBytes : public ::testing::TestWithParam<BytesCase> {};

// Whole, as one read brings them, with no wait for more.
TEST_P(TerminalBytes, GiveTheKeystrokesAtOnce)
{
    // A new decoder starts with nothing held, so the result depends on this case's bytes alone.
    tty_keys::KeyDecoder decoder;
    pc::KeyBuffer keys;
    decoder.feed(GetParam().bytes, keys);
    // No timeout() comes before this check, so the table can only take input whose last byte
    // settles it. A lone escape would fail here and belongs with the CutShort cases.
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(drain(keys), GetParam().keystrokes);
}

// A byte a read, as a slow line may bring them.
TEST_P(TerminalBytes, GiveTheSameKeystrokesByteByByte)
{
    tty_keys::KeyDecoder decoder;
    pc::KeyBuffer keys;
    // Reads that end inside a sequence must neither lose bytes nor give keys early. For ctrl_left,
    // "\033[1;5D" comes in six reads: the first five have to be held, and the D completes the
    // single keystroke 0x73. Had the escape been let go at the first read, the comparison below
    // would find a 27 at the front.
    for (const char byte : GetParam().bytes)
        decoder.feed(std::string(1, byte), keys);
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(drain(keys), GetParam().keystrokes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalBytes,
    ::testing::Values(
        BytesCase{"letters", "aZ", {character_key('a'), character_key('Z')}},
        BytesCase{"enter_is_carriage_return", "\r", {character_key(13)}},
        BytesCase{"ctrl_j_is_line_feed", "\n", {character_key(10)}},
        BytesCase{"backspace_sends_del", "\x7f", {character_key(8)}},
        BytesCase{"ctrl_h", "\b", {character_key(8)}},
        BytesCase{"tab", "\t", {character_key(9)}},
        BytesCase{"ctrl_c_is_a_character", "\x03", {character_key(3)}},
        BytesCase{"utf8_in_code_page_437", "\xc3\xa9\xc3\x9f", {character_key(0x82), character_key(0xE1)}},
        BytesCase{"utf8_missing_from_437", "\xe2\x82\xac", {character_key('?')}},
        BytesCase{"broken_utf8", "\xff" "a", {character_key('?'), character_key('a')}},
        BytesCase{"up", "\033[A", {extended_key(0x48)}},
        BytesCase{"down", "\033[B", {extended_key(0x50)}},
        BytesCase{"right", "\033[C", {extended_key(0x4D)}},
        BytesCase{"left", "\033[D", {extended_key(0x4B)}},
        BytesCase{"up_application_mode", "\033OA", {extended_key(0x48)}},
        BytesCase{"home", "\033[H", {extended_key(0x47)}},
        BytesCase{"home_vt220", "\033[1~", {extended_key(0x47)}},
        BytesCase{"end", "\033[F", {extended_key(0x4F)}},
        BytesCase{"end_vt220", "\033[4~", {extended_key(0x4F)}},
        BytesCase{"insert", "\033[2~", {extended_key(0x52)}},
        BytesCase{"delete", "\033[3~", {extended_key(0x53)}},
        BytesCase{"page_up", "\033[5~", {extended_key(0x49)}},
        BytesCase{"page_down", "\033[6~", {extended_key(0x51)}},
        BytesCase{"f1", "\033OP", {extended_key(0x3B)}},
        BytesCase{"f4", "\033OS", {extended_key(0x3E)}},
        BytesCase{"f1_linux_console", "\033[[A", {extended_key(0x3B)}},
        BytesCase{"f5", "\033[15~", {extended_key(0x3F)}},
        BytesCase{"f6", "\033[17~", {extended_key(0x40)}},
        BytesCase{"f10", "\033[21~", {extended_key(0x44)}},
        BytesCase{"f11", "\033[23~", {extended_key(0x85)}},
        BytesCase{"f12", "\033[24~", {extended_key(0x86)}},
        BytesCase{"ctrl_left", "\033[1;5D", {extended_key(0x73)}},
        BytesCase{"ctrl_right", "\033[1;5C", {extended_key(0x74)}},
        BytesCase{"shift_f1", "\033[1;2P", {extended_key(0x54)}},
        BytesCase{"ctrl_f1", "\033[1;5P", {extended_key(0x5E)}},
        BytesCase{"alt_f4", "\033[1;3S", {extended_key(0x6B)}},
        BytesCase{"ctrl_delete", "\033[3;5~", {extended_key(0x93)}},
        BytesCase{"shift_tab", "\033[Z", {extended_key(0x0F)}},
        BytesCase{"alt_letter", "\033x", {extended_key(0x2D)}},
        BytesCase{"alt_capital", "\033X", {extended_key(0x2D)}},
        BytesCase{"alt_digit", "\0331", {extended_key(0x78)}},
        BytesCase{"escape_then_escape_sequence", "\033\033[A", {character_key(27), extended_key(0x48)}},
        BytesCase{"sequences_of_no_pc_key", "\033[I\033[<0;3;4M\033[99~a", {character_key('a')}},
        BytesCase{"keys_typed_ahead", "a\033[Ab", {character_key('a'), extended_key(0x48), character_key('b')}},
        // Replies to someone else's queries, and a key after each.
        BytesCase{"osc_colour_reply_ended_by_bel", "\033]11;rgb:0000/0000/0000\aa", {character_key('a')}},
        BytesCase{"osc_colour_reply_ended_by_st", "\033]10;rgb:ffff/ffff/ffff\033\\a", {character_key('a')}},
        BytesCase{"dcs_capability_reply", "\033P1+r544e=787465726d\033\\b", {character_key('b')}},
        BytesCase{"apc_kitty_graphics_reply", "\033_Gi=31;OK\033\\c", {character_key('c')}},
        BytesCase{"apc_kitty_graphics_error", "\033_Gi=1;ENOENT:no such image\033\\", {}},
        BytesCase{"pm_string", "\033^anything\ad", {character_key('d')}},
        BytesCase{"string_cut_by_a_sequence", "\033]11;rgb\033[A", {extended_key(0x48)}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct TimeoutCase {
    const char *name;
    // The beginning of something longer, or a key that looks like one. A case whose bytes settle
    // at once does not fit, as the test first expects the decoder to be waiting.
    std::string bytes;
    std::vector<Keystroke> keystrokes; // once nothing more came in time
};

void PrintTo(const TimeoutCase &c, std::ostream *out) { *out << c.name; }

class CutShort : public ::testing::TestWithParam<TimeoutCase> {};

// Checks both sides of the wait: nothing is given while more bytes could come, and timeout() then
// turns the held bytes into keys. "\033[1;5" becomes five keystrokes, 27, '[', '1', ';' and '5'.
// An escape before a letter can still pair up as Alt, so "\033Pq#0" gives 0x19 for Alt+P and then
// the three characters.
TEST_P(CutShort, WaitsThenTakesTheKeysOneByOne)
{
    tty_keys::KeyDecoder decoder;
    pc::KeyBuffer keys;
    decoder.feed(GetParam().bytes, keys);
    EXPECT_TRUE(decoder.incomplete());
    // Has to come before timeout(): the buffer is only drained at the end, where a key given too
    // early would look the same as one given in time.
    EXPECT_TRUE(keys.empty());
    decoder.timeout(keys);
    // The timeout must leave nothing behind, or the next key typed would be joined to old bytes.
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(drain(keys), GetParam().keystrokes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Timeouts, CutShort,
    ::testing::Values(
        TimeoutCase{"escape_alone", "\033", {character_key(27)}},
        TimeoutCase{"escape_bracket", "\033[", {character_key(27), character_key('[')}},
        TimeoutCase{"unfinished_sequence", "\033[1;5", {character_key(27), character_key('['), character_key('1'),
                                                         character_key(';'), character_key('5')}},
        TimeoutCase{"escape_o", "\033O", {character_key(27), character_key('O')}},
        TimeoutCase{"utf8_cut_short", "\xc3", {character_key('?')}},
        // Meta and a key that could start a string, with nothing after it.
        TimeoutCase{"alt_shift_p", "\033P", {extended_key(0x19)}},
        TimeoutCase{"alt_bracket", "\033]", {character_key(27), character_key(']')}},
        TimeoutCase{"string_never_ended", "\033Pq#0", {extended_key(0x19), character_key('q'), character_key('#'),
                                                      character_key('0')}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(TerminalKeys, EscapeFollowedByAKeyLaterIsTwoKeystrokes)
{
    tty_keys::KeyDecoder decoder;
    pc::KeyBuffer keys;
    decoder.feed("\033", keys);
    // This call alone makes the difference. The same three bytes without it are the up arrow,
    // 0x48, as in the "up" case; with it the escape is already a key and "[A" is plain text.
    decoder.timeout(keys);
    decoder.feed("[A", keys);
    EXPECT_EQ(drain(keys), (std::vector<Keystroke>{character_key(27), character_key('['), character_key('A')}));
}

// A string longer than any reply is skipped as it comes, whole.
TEST(TerminalKeys, LongStringsAreSkippedToTheirEnd)
{
    tty_keys::KeyDecoder decoder;
    pc::KeyBuffer keys;
    // Opens a string and leaves it without an end, so the decoder is inside it when the chunks
    // arrive.
    decoder.feed("\033]52;c;", keys);
    const std::string chunk(1000, 'A');
    // Adds 100 times 1000 characters, 100,000 in all, none of which may show up as a key, while
    // the decoder goes on waiting for the end.
    for (int i = 0; i < 100; ++i)
        decoder.feed(chunk, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.incomplete());
    // The two-byte end, escape and backslash, is split over two reads. After the first the decoder
    // cannot know whether the escape ends the string or starts a new sequence, so it has to
    // remember it until the backslash comes. The x in the same read is then the first real key.
    decoder.feed("\033", keys);
    decoder.feed("\\x", keys);
    EXPECT_EQ(drain(keys), (std::vector<Keystroke>{character_key('x')}));
    EXPECT_FALSE(decoder.incomplete());

    // One that stops short: after the wait, what comes is keys again.
    decoder.feed("\033_G" + std::string(5000, 'B'), keys);
    // The 5000 characters skipped do not come back as keys here, unlike the few bytes of
    // string_never_ended, which do. Only the y fed afterwards may be in the buffer.
    decoder.timeout(keys);
    decoder.feed("y", keys);
    EXPECT_EQ(drain(keys), (std::vector<Keystroke>{character_key('y')}));
}

// What the keys of a PC keyboard send on the Linux console, plain and
// with Shift, Ctrl or Alt: the strings of the kernel's keymap, which
// console-setup's keep (and Shift+Tab as some keymaps send it).
// clang-format off
const std::vector<BytesCase> console_keymap{
    {"letter", "a", {character_key('a')}},
    {"shifted_letter", "A", {character_key('A')}},
    {"digit", "7", {character_key('7')}},
    {"space", " ", {character_key(' ')}},
    {"enter", "\r", {character_key(13)}},
    {"backspace", "\x7f", {character_key(8)}},
    {"ctrl_backspace", "\b", {character_key(8)}},
    {"tab", "\t", {character_key(9)}},
    {"ctrl_c", "\x03", {character_key(3)}},
    {"ctrl_z", "\x1a", {character_key(26)}},
    {"escape", "\033", {character_key(27)}},
    {"e_acute", "\xc3\xa9", {character_key(0x82)}},
    {"euro", "\xe2\x82\xac", {character_key('?')}},
    {"broken_utf8", "\xff", {character_key('?')}},
    {"up", "\033[A", {extended_key(0x48)}},
    {"down", "\033[B", {extended_key(0x50)}},
    {"right", "\033[C", {extended_key(0x4D)}},
    {"left", "\033[D", {extended_key(0x4B)}},
    {"up_cursor_mode", "\033OA", {extended_key(0x48)}},
    {"left_cursor_mode", "\033OD", {extended_key(0x4B)}},
    {"home", "\033[1~", {extended_key(0x47)}},
    {"insert", "\033[2~", {extended_key(0x52)}},
    {"delete", "\033[3~", {extended_key(0x53)}},
    {"end", "\033[4~", {extended_key(0x4F)}},
    {"page_up", "\033[5~", {extended_key(0x49)}},
    {"page_down", "\033[6~", {extended_key(0x51)}},
    {"keypad_5", "\033[G", {}},
    {"keypad_enter_application_mode", "\033OM", {character_key(13)}},
    {"f1", "\033[[A", {extended_key(0x3B)}},
    {"f2", "\033[[B", {extended_key(0x3C)}},
    {"f3", "\033[[C", {extended_key(0x3D)}},
    {"f4", "\033[[D", {extended_key(0x3E)}},
    {"f5", "\033[[E", {extended_key(0x3F)}},
    {"f6", "\033[17~", {extended_key(0x40)}},
    {"f7", "\033[18~", {extended_key(0x41)}},
    {"f8", "\033[19~", {extended_key(0x42)}},
    {"f9", "\033[20~", {extended_key(0x43)}},
    {"f10", "\033[21~", {extended_key(0x44)}},
    {"f11", "\033[23~", {extended_key(0x85)}},
    {"f12", "\033[24~", {extended_key(0x86)}},
    // Shift with F3 and F10 send F13 and F20, which the PC does not have.
    {"shift_f3", "\033[25~", {}},
    {"shift_f10", "\033[34~", {}},
    {"shift_tab", "\033[Z", {extended_key(0x0F)}},
    {"pause", "\033[P", {}},
    {"macro", "\033[M", {}},
    {"alt_x", "\033x", {extended_key(0x2D)}},
    {"alt_shift_x", "\033X", {extended_key(0x2D)}},
    {"alt_a", "\033a", {extended_key(0x1E)}},
    {"alt_5", "\0335", {extended_key(0x7C)}},
    {"alt_comma", "\033,", {character_key(27), character_key(',')}},
    {"alt_bracket", "\033[", {character_key(27), character_key('[')}},
    {"alt_shift_o", "\033O", {character_key(27), character_key('O')}},
    {"alt_shift_p", "\033P", {extended_key(0x19)}},
    {"escape_twice", "\033\033", {character_key(27), character_key(27)}},
    {"keys_in_a_row", "a\033[Ab\033[[Ec\033x\033[P\033", {character_key('a'), extended_key(0x48), character_key('b'),
        extended_key(0x3F), character_key('c'), extended_key(0x2D), character_key(27)}},
};
// clang-format on

class ConsoleKeymap : public ::testing::TestWithParam<BytesCase> {};

// What the decoder makes of a key's bytes, fed `step` bytes a read, then
// given the time that ends a sequence.
std::vector<Keystroke> decoded(const std::string &bytes, std::size_t step)
{
    tty_keys::KeyDecoder decoder;
    pc::KeyBuffer keys;
    // The step must not be 0 for a non-empty string, or the loop would not advance. substr()
    // shortens the last piece by itself, so the length need not be a multiple of the step.
    for (std::size_t at = 0; at < bytes.size(); at += step)
        decoder.feed(bytes.substr(at, step), keys);
    // Cases such as "\033" or the escape that ends keys_in_a_row stay held until this call. For
    // sequences already complete it must add nothing.
    decoder.timeout(keys);
    // A failure here is recorded without leaving the function, so the caller still gets its
    // keystrokes to compare.
    EXPECT_FALSE(decoder.incomplete());
    return drain(keys);
}

// Passing the full length as the step makes it a single read. Sequences that differ in one byte
// must stay apart: "\033[P" is Pause and gives nothing, while "\033OP" in the first table is F1.
TEST_P(ConsoleKeymap, GivesThePcKeystrokes)
{
    EXPECT_EQ(decoded(GetParam().bytes, GetParam().bytes.size()), GetParam().keystrokes);
}

// The timeout comes once, after the last byte, and not between reads. F5, "\033[[E", takes four
// reads and still has to give only 0x3F.
TEST_P(ConsoleKeymap, GivesTheSameKeystrokesByteByByte)
{
    EXPECT_EQ(decoded(GetParam().bytes, 1), GetParam().keystrokes);
}

// The case names become test names, so they must be unique within the table and keep to letters,
// digits and underscores. Sharing names such as "up" with the first table is fine, as the suites
// differ.
INSTANTIATE_TEST_SUITE_P(LinuxConsole, ConsoleKeymap, ::testing::ValuesIn(console_keymap),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
