#include "platform/drm/keys.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/pc/code_page_437.h"
#include "platform/pc/key_codes.h"

namespace drm {

namespace {

constexpr char escape = '\033';

// What the console's keymap sends for the keys that are no characters (the
// kernel's own keymap, and those of console-setup, which keep its
// strings): the cursor keys in either of the console's cursor modes, the
// editing keys, F1 to F12, the keypad's Enter in its application mode;
// Shift+Tab where a keymap sends it as xterm does. Shift with a function key
// sends one of F11 to F20, which the PC names only up to F12.
struct Sequence {
    std::string_view bytes;
    pc::PcKey key;
    pc::Shifts shifts = {};
};
constexpr std::array<Sequence, 28> sequences{{
    {"\033[A", pc::PcKey::up},       {"\033[B", pc::PcKey::down},
    {"\033[C", pc::PcKey::right},    {"\033[D", pc::PcKey::left},
    {"\033OA", pc::PcKey::up},       {"\033OB", pc::PcKey::down},
    {"\033OC", pc::PcKey::right},    {"\033OD", pc::PcKey::left},
    {"\033[1~", pc::PcKey::home},    {"\033[2~", pc::PcKey::insert},
    {"\033[3~", pc::PcKey::del},     {"\033[4~", pc::PcKey::end},
    {"\033[5~", pc::PcKey::page_up}, {"\033[6~", pc::PcKey::page_down},
    {"\033[[A", pc::PcKey::f1},      {"\033[[B", pc::PcKey::f2},
    {"\033[[C", pc::PcKey::f3},      {"\033[[D", pc::PcKey::f4},
    {"\033[[E", pc::PcKey::f5},      {"\033[17~", pc::PcKey::f6},
    {"\033[18~", pc::PcKey::f7},     {"\033[19~", pc::PcKey::f8},
    {"\033[20~", pc::PcKey::f9},     {"\033[21~", pc::PcKey::f10},
    {"\033[23~", pc::PcKey::f11},    {"\033[24~", pc::PcKey::f12},
    {"\033OM", pc::PcKey::enter},    {"\033[Z", pc::PcKey::tab, {.shift = true}},
}};

// What the front of the pending bytes makes: how many bytes it takes and
// the keystrokes they give (none for a sequence that means no PC key).
// Nothing while it may still be the start of something longer.
struct Decoded {
    std::size_t length;
    std::vector<pc::Keystroke> keystrokes;
};

Decoded one(std::size_t length, pc::Keystroke keystroke) { return {length, {keystroke}}; }
Decoded lone_escape() { return one(1, pc::pc_keystroke(pc::PcKey::escape)); }

// A control sequence (ESC [ parameters final) that the table lacks, from
// a key of another keymap: no key, whole.
std::optional<Decoded> other_sequence(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes[2] == '[')
        return bytes.size() >= 4 ? std::optional(Decoded{4, {}}) : std::nullopt;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E)
            return Decoded{i + 1, {}};
        if (c < 0x20 || c > 0x3F)
            return lone_escape(); // not a sequence after all
    }
    return std::nullopt;
}

std::optional<Decoded> decode_escape(std::string_view bytes)
{
    bool may_grow = bytes.size() < 2;
    for (const Sequence &sequence : sequences) {
        if (bytes.starts_with(sequence.bytes))
            return one(sequence.bytes.size(), pc::pc_keystroke(sequence.key, sequence.shifts));
        may_grow = may_grow || sequence.bytes.starts_with(bytes);
    }
    if (may_grow)
        return std::nullopt;
    if (bytes[1] == '[')
        return other_sequence(bytes);
    // Alt with a key: Escape, then the key.
    const char next = bytes[1];
    const char lower = next >= 'A' && next <= 'Z' ? static_cast<char>(next - 'A' + 'a') : next;
    if (const std::optional<pc::Keystroke> alt = pc::alt_keystroke(lower))
        return one(2, *alt);
    return lone_escape();
}

// A character of the console's UTF-8, in code page 437.
std::optional<Decoded> decode_utf8(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xF4)
        length = lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : 4;
    if (length == 1)
        return one(1, pc::character_key('?'));
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size())
            return std::nullopt;
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            return one(i, pc::character_key('?'));
    }
    Decoded decoded{length, {}};
    for (const uint8_t character : pc::cp437_from_utf8(bytes.substr(0, length)))
        decoded.keystrokes.push_back(pc::character_key(character));
    return decoded;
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
        return one(1, pc::pc_keystroke(pc::PcKey::backspace));
    return one(1, pc::character_key(first));
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, pc::KeyBuffer &keys)
{
    pending_.append(bytes);
    decode(keys, false);
}

void KeyDecoder::timeout(pc::KeyBuffer &keys) { decode(keys, true); }

void KeyDecoder::decode(pc::KeyBuffer &keys, bool at_end)
{
    while (!pending_.empty()) {
        std::optional<Decoded> decoded = decode_front(pending_);
        if (!decoded) {
            if (!at_end)
                return;
            // Cut short: an Escape typed alone, then the rest anew; a
            // character cut short is one that the PC lacks.
            decoded = pending_[0] == escape ? lone_escape() : Decoded{pending_.size(), {pc::character_key('?')}};
        }
        for (const pc::Keystroke keystroke : decoded->keystrokes)
            keys.push(keystroke);
        pending_.erase(0, decoded->length);
    }
}

} // namespace drm
