/*
 * Translates text between UTF-8 and the PC's character codes with the two tables below, keeping no
 * state between calls. Inward, cp437_from_utf8 has decode cut off one sequence at a time and
 * searches upper_half for its character; outward, cp437_glyph indexes the tables by code, and
 * append_utf8 can encode what it returns. The directions are not inverses everywhere: the glyphs
 * of codes 01h to 1Fh and 7Fh are absent from upper_half, so as text they come back as '?'.
 */
#include "platform/pc/code_page_437.h"

#include <array>
#include <cstddef>

namespace pc {

namespace {

// Codes 00h to 1Fh as the text screen draws them.
// clang-format off
constexpr std::array<char16_t, 32> control_glyphs{
    u' ',     u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
// clang-format on
constexpr char16_t delete_glyph = u'\u2302';

// Codes 80h to FFh: accented letters, then box drawing, Greek and
// mathematics.
// clang-format off
constexpr std::array<char16_t, 128> upper_half{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

constexpr char32_t invalid = 0xFFFFFFFF;

// The UTF-8 sequence at the start of `text`, and how many bytes it takes
// (at least one): `invalid` for a broken, overlong or surrogate sequence,
// whose lead byte and continuation bytes are taken together.
char32_t decode(std::string_view text, std::size_t &length)
{
    // `text` must not be empty: its first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[0]);
    length = 1;
    if (lead < 0x80)
        return lead;
    int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload: 1Fh, 0Fh or 07h for one, two or three continuation
    // bytes. E2 99 A5 starts as 2, then becomes 99h and 2665h (♥) in the loop.
    char32_t character = lead & (0x3F >> continuation);
    bool broken = continuation == 0 || lead >= 0xF8;
    const std::size_t wanted = 1 + static_cast<std::size_t>(continuation);
    // Continuation bytes are taken even past `wanted`, so that a broken run gives one '?' and not
    // several. The loop stops at any other byte: in E2 82 41 the 'A' is left for the next call.
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        character = (character << 6) | (static_cast<unsigned char>(text[length]) & 0x3F);
        ++length;
    }
    // The smallest character that needs each length, by count of continuation bytes; C0 80 decodes
    // to 0, below 80h, and is refused as overlong.
    constexpr std::array<char32_t, 4> least{0, 0x80, 0x800, 0x10000};
    broken = broken || length != wanted || character < least[static_cast<std::size_t>(continuation)] ||
             character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF);
    return broken ? invalid : character;
}

} // namespace

std::vector<uint8_t> cp437_from_utf8(std::string_view utf8)
{
    std::vector<uint8_t> characters;
    while (!utf8.empty()) {
        std::size_t length = 0;
        const char32_t character = decode(utf8, length);
        utf8.remove_prefix(length);
        // Stays when the search finds nothing, as for `invalid`, which no 16-bit table entry can
        // equal.
        uint8_t code = '?';
        if (character < 0x80) {
            code = static_cast<uint8_t>(character);
        } else {
            // The position gives the code: é (E9h) is at index 2, hence 82h.
            for (std::size_t index = 0; index < upper_half.size(); ++index)
                if (upper_half[index] == character)
                    code = static_cast<uint8_t>(0x80 + index);
        }
        characters.push_back(code);
    }
    return characters;
}

char32_t cp437_glyph(uint8_t code)
{
    if (code < control_glyphs.size())
        return control_glyphs[code];
    if (code == 0x7F)
        return delete_glyph;
    if (code < 0x80)
        return code;
    // The tests above leave only 80h to FFh, so the index stays within 0 to 127.
    return upper_half[code - 0x80U];
}

void append_utf8(std::string &utf8, char32_t character)
{
    // Narrows each value to one byte; the masks below keep it under 100h for characters up to
    // 10FFFFh.
    const auto byte = [&](char32_t value) { utf8.push_back(static_cast<char>(value)); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        // 2665h gives E2, 99, A5: its top 4 bits, then two groups of 6.
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | (character >> 18));
        byte(0x80 | ((character >> 12) & 0x3F));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

} // namespace pc
