// The text screen as DOS writes a program's output to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/web/text_cells.h"

namespace {

std::string screen_after(std::string_view output)
{
    web::TextCells cells;
    for (const char c : output)
        cells.write(static_cast<uint8_t>(c));
    return cells.text();
}

// The 25 rows: these lines, then blank ones.
std::string rows(std::string text)
{
    int lines = 1 + static_cast<int>(std::ranges::count(text, '\n'));
    for (; lines < web::TextCells::rows; ++lines)
        text += '\n';
    return text;
}

TEST(TextCells, WrittenAsDosWritesTheConsole)
{
    const std::string eighty(80, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"", rows("")},
        {"ERREUR: incapable de charger babylon5.pcx!", rows("ERREUR: incapable de charger babylon5.pcx!")},
        {"L'equipe\ndiaporama@example.org\nhttp://x/", rows("L'equipe\ndiaporama@example.org\nhttp://x/")},
        {"ab\r\ncd", rows("ab\ncd")},
        {"abc\rX", rows("Xbc")},
        {"abc\b\bX", rows("aXc")},
        {"\bX", rows("X")},
        {"a\tb", rows("a       b")},
        {"a\ab", rows("ab")},
        {"trailing   \n", rows("trailing\n")},
        // The cursor goes on to the next row after the last column, so a
        // line of 80 and its newline leave a blank row between.
        {eighty + "y", rows(eighty + "\ny")},
        {eighty + "\ny", rows(eighty + "\n\ny")},
        // Code page 437: control codes and the upper half have glyphs.
        {"\x01\x03\x7f", rows("☺♥⌂")},
        {"\x82t\x82 \xe9", rows("été Θ")},
        {std::string("a\0b", 3), rows("a b")},
    };
    for (const auto &[output, screen] : cases)
        EXPECT_EQ(screen_after(output), screen) << output;
}

TEST(TextCells, ScrollsPastTheLastRow)
{
    std::string output;
    for (int line = 0; line < 30; ++line)
        output += "line " + std::to_string(line) + "\n";
    std::string expected;
    for (int line = 6; line < 30; ++line)
        expected += "line " + std::to_string(line) + "\n";
    EXPECT_EQ(screen_after(output), expected);
}

TEST(TextCells, ClearedBlankWithTheCursorTopLeft)
{
    web::TextCells cells;
    for (const char c : std::string_view("old text\nmore"))
        cells.write(static_cast<uint8_t>(c));
    cells.clear();
    cells.write('n');
    EXPECT_EQ(cells.text(), rows("n"));
}

} // namespace
