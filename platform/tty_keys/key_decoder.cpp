#include "platform/tty_keys/key_decoder.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pc/code_page_437.h"
#include "platform/pc/key_codes.h"

namespace tty_keys {

namespace {

constexpr char escape = '\033';

// What the front of the pending bytes makes: how many bytes it takes and
// the keystrokes they give (none for a sequence that means no PC key).
// Nothing while it may still be the start of something longer.
struct Decoded {
    std::size_t length;
    std::vector<pc::Keystroke> keystrokes;
};

// ESC [ … with a parameter beyond this is no key.
constexpr std::size_t max_sequence_length = 32;

// The strings that terminals send in reply to queries (of colours, of
// capabilities, of kitty's graphics): OSC (ESC ]), DCS (ESC P), APC (ESC _,
// kitty's replies) and PM (ESC ^), ended by ST (ESC \) or BEL. None is a
// key. One longer than this is skipped as it comes, up to its end.
constexpr std::size_t max_string_length = 4096;
constexpr char bell = '\a';

bool starts_string(char introducer)
{
    return introducer == ']' || introducer == 'P' || introducer == '_' || introducer == '^';
}

// The modifier parameter of xterm's sequences (ESC [ 1 ; m X): 1 plus a sum
// of 1 for Shift, 2 for Alt, 4 for Ctrl and 8 for Meta.
pc::Shifts shifts_of(int parameter)
{
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

std::optional<pc::PcKey> key_for_final(char final)
{
    // clang-format off
    switch (final) {
    case 'A': return pc::PcKey::up;
    case 'B': return pc::PcKey::down;
    case 'C': return pc::PcKey::right;
    case 'D': return pc::PcKey::left;
    case 'H': return pc::PcKey::home;
    case 'F': return pc::PcKey::end;
    case 'P': return pc::PcKey::f1;
    case 'Q': return pc::PcKey::f2;
    case 'R': return pc::PcKey::f3;
    case 'S': return pc::PcKey::f4;
    default: return std::nullopt;
    }
    // clang-format on
}

// ESC [ n ~, as VT220 and xterm number their editing and function keys.
std::optional<pc::PcKey> key_for_number(int number)
{
    // clang-format off
    switch (number) {
    case 1: case 7: return pc::PcKey::home;
    case 2: return pc::PcKey::insert;
    case 3: return pc::PcKey::del;
    case 4: case 8: return pc::PcKey::end;
    case 5: return pc::PcKey::page_up;
    case 6: return pc::PcKey::page_down;
    case 11: return pc::PcKey::f1;
    case 12: return pc::PcKey::f2;
    case 13: return pc::PcKey::f3;
    case 14: return pc::PcKey::f4;
    case 15: return pc::PcKey::f5;
    case 17: return pc::PcKey::f6;
    case 18: return pc::PcKey::f7;
    case 19: return pc::PcKey::f8;
    case 20: return pc::PcKey::f9;
    case 21: return pc::PcKey::f10;
    case 23: return pc::PcKey::f11;
    case 24: return pc::PcKey::f12;
    default: return std::nullopt;
    }
    // clang-format on
}

std::vector<int> numbers(std::string_view parameters)
{
    std::vector<int> result{0};
    for (const char c : parameters) {
        if (c == ';')
            result.push_back(0);
        else if (c >= '0' && c <= '9' && result.back() < 1000)
            result.back() = result.back() * 10 + (c - '0');
    }
    return result;
}

// The key of a whole control sequence: ESC [, its parameters and `final`.
std::vector<pc::Keystroke> control_sequence_key(std::string_view parameters, char final)
{
    // Private sequences (mouse, focus and the like) are no keys.
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';'))
        return {};
    // The Linux console's Pause, which puts no keystroke in the PC's
    // buffer; xterm's F1 is ESC O P, and ESC [ 1 ; m P with a modifier.
    if (final == 'P' && parameters.empty())
        return {};
    const std::vector<int> n = numbers(parameters);
    const pc::Shifts shifts = shifts_of(n.size() > 1 ? n[1] : 1);
    // Shift+Tab, from xterm and from the console's keymaps that send it.
    if (final == 'Z')
        return {pc::pc_keystroke(pc::PcKey::tab, {.shift = true})};
    std::optional<pc::PcKey> key = final == '~' ? key_for_number(n[0]) : key_for_final(final);
    if (!key)
        return {};
    return {pc::pc_keystroke(*key, shifts)};
}

std::optional<Decoded> decode_control_sequence(std::string_view bytes)
{
    // The Linux console's F1 to F5: ESC [ [ A … E.
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() < 4)
            return std::nullopt;
        constexpr std::array<pc::PcKey, 5> keys{pc::PcKey::f1, pc::PcKey::f2, pc::PcKey::f3, pc::PcKey::f4,
                                                pc::PcKey::f5};
        if (bytes[3] >= 'A' && bytes[3] <= 'E')
            return Decoded{4, {pc::pc_keystroke(keys[static_cast<std::size_t>(bytes[3] - 'A')])}};
        return Decoded{4, {}};
    }
    for (std::size_t i = 2; i < bytes.size() && i < max_sequence_length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E)
            return Decoded{i + 1, control_sequence_key(bytes.substr(2, i - 2), static_cast<char>(c))};
        if (c < 0x20 || c > 0x3F)
            return Decoded{1, {pc::pc_keystroke(pc::PcKey::escape)}}; // not a sequence after all
    }
    if (bytes.size() >= max_sequence_length)
        return Decoded{1, {pc::pc_keystroke(pc::PcKey::escape)}};
    return std::nullopt;
}

// Where the string that starts `bytes` ends (past its terminator); npos
// while it may go on. Another escape sequence in it ends it before that.
std::size_t string_end(std::string_view bytes, std::size_t from)
{
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == bell)
            return i + 1;
        if (bytes[i] == escape) {
            if (i + 1 == bytes.size())
                return std::string_view::npos;
            return bytes[i + 1] == '\\' ? i + 2 : i;
        }
    }
    return std::string_view::npos;
}

// Meta sends Alt+key as Escape and the key.
Decoded meta_key(std::string_view bytes)
{
    const char next = bytes[1];
    const char lower = next >= 'A' && next <= 'Z' ? static_cast<char>(next - 'A' + 'a') : next;
    if (const std::optional<pc::Keystroke> alt = pc::alt_keystroke(lower))
        return Decoded{2, {*alt}};
    return Decoded{1, {pc::pc_keystroke(pc::PcKey::escape)}};
}

std::optional<Decoded> decode_escape(std::string_view bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const char next = bytes[1];
    if (next == '[')
        return decode_control_sequence(bytes);
    if (starts_string(next)) {
        const std::size_t end = string_end(bytes, 2);
        if (end != std::string_view::npos)
            return Decoded{end, {}};
        return std::nullopt;
    }
    if (next == 'O') {
        // ESC O X: cursor and F1–F4 keys in the terminal's other key mode.
        if (bytes.size() < 3)
            return std::nullopt;
        if (bytes[2] == 'M')
            return Decoded{3, {pc::pc_keystroke(pc::PcKey::enter)}}; // keypad Enter
        const std::optional<pc::PcKey> key = key_for_final(bytes[2]);
        if (key)
            return Decoded{3, {pc::pc_keystroke(*key)}};
        return Decoded{3, {}};
    }
    return meta_key(bytes);
}

std::size_t utf8_length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1; // not the start of a character
}

std::optional<Decoded> decode_utf8(std::string_view bytes)
{
    const std::size_t length = utf8_length(static_cast<unsigned char>(bytes[0]));
    if (length == 1)
        return Decoded{1, {pc::character_key('?')}};
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size())
            return std::nullopt;
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            return Decoded{i, {pc::character_key('?')}};
    }
    std::vector<pc::Keystroke> keystrokes;
    for (const uint8_t character : pc::cp437_from_utf8(bytes.substr(0, length)))
        keystrokes.push_back(pc::character_key(character));
    return Decoded{length, keystrokes};
}

std::optional<Decoded> decode_front(std::string_view bytes)
{
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == static_cast<unsigned char>(escape))
        return decode_escape(bytes);
    if (first >= 0x80)
        return decode_utf8(bytes);
    // The Backspace key sends DEL.
    if (first == 0x7F)
        return Decoded{1, {pc::pc_keystroke(pc::PcKey::backspace)}};
    return Decoded{1, {pc::character_key(first)}};
}

// A string longer than max_string_length, which is skipped as it comes.
bool starts_long_string(std::string_view bytes)
{
    return bytes.size() > max_string_length && bytes[0] == escape && starts_string(bytes[1]);
}

// Bytes cut short: their first byte alone, then the rest anew; the start of
// a string that never ended was Meta and a key.
Decoded cut_short(std::string_view bytes)
{
    if (bytes[0] != escape)
        return Decoded{bytes.size(), {pc::character_key('?')}};
    if (bytes.size() >= 2 && starts_string(bytes[1]))
        return meta_key(bytes);
    return Decoded{1, {pc::pc_keystroke(pc::PcKey::escape)}};
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, pc::KeyBuffer &keys)
{
    pending_.append(bytes);
    decode(keys, false);
}

void KeyDecoder::timeout(pc::KeyBuffer &keys)
{
    // A long string that stopped short: what comes next is keys again.
    in_long_string_ = false;
    decode(keys, true);
}

bool KeyDecoder::skip_long_string()
{
    if (!in_long_string_)
        return true;
    const std::size_t end = string_end(pending_, 0);
    if (end == std::string_view::npos) {
        // Only an escape that may begin its terminator is kept.
        pending_.erase(0, pending_.empty() || pending_.back() != escape ? pending_.size() : pending_.size() - 1);
        return false;
    }
    pending_.erase(0, end);
    in_long_string_ = false;
    return true;
}

void KeyDecoder::decode(pc::KeyBuffer &keys, bool at_end)
{
    while (!pending_.empty()) {
        if (!skip_long_string() || pending_.empty())
            return;
        std::optional<Decoded> decoded = decode_front(pending_);
        if (!decoded && starts_long_string(pending_)) {
            pending_.erase(0, max_string_length);
            in_long_string_ = true;
            continue;
        }
        if (!decoded) {
            if (!at_end)
                return;
            decoded = cut_short(pending_);
        }
        for (const pc::Keystroke keystroke : decoded->keystrokes)
            keys.push(keystroke);
        pending_.erase(0, decoded->length);
    }
}

} // namespace tty_keys
