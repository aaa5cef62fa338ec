/*
 * Keeps a grid of code page 437 bytes with a cursor that write() moves, and text() turns the whole
 * grid into UTF-8. The cursor stays inside the grid between writes.
 */
#include "platform/web/text_cells.h"

#include <algorithm>
#include <span>

#include "platform/pc/code_page_437.h"

namespace web {

namespace {

constexpr uint8_t blank = ' ';

} // namespace

void TextCells::clear()
{
    cells_.fill(blank);
    column_ = 0;
    row_ = 0;
}

void TextCells::next_row()
{
    column_ = 0;
    if (row_ < rows - 1) {
        ++row_;
        return;
    }
    // On the last row the cells scroll up instead; copying forwards is right, as the target starts
    // before the source.
    std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(), blank);
}

void TextCells::write(uint8_t character)
{
    switch (character) {
    case '\a':
        return;
    case '\b':
        column_ = std::max(0, column_ - 1);
        return;
    case '\t':
        // At least one blank: column 3 takes five, column 8 takes eight.
        do
            write(blank);
        while (column_ % 8 != 0);
        return;
    case '\n':
        next_row();
        return;
    case '\r':
        column_ = 0;
        return;
    default:
        cells_[static_cast<std::size_t>(row_) * columns + static_cast<std::size_t>(column_)] = character;
        // A full row moves on at once, so a '\n' right after it leaves an empty row.
        if (++column_ == columns)
            next_row();
        return;
    }
}

std::string TextCells::text() const
{
    std::string text;
    for (int row = 0; row < rows; ++row) {
        const auto cells = std::span(cells_).subspan(static_cast<std::size_t>(row) * columns, columns);
        std::size_t shown = cells.size();
        while (shown > 0 && cells[shown - 1] == blank)
            --shown;
        for (const uint8_t cell : cells.first(shown))
            pc::append_utf8(text, pc::cp437_glyph(cell));
        if (row < rows - 1)
            text.push_back('\n');
    }
    return text;
}

} // namespace web
