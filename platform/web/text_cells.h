// The PC's text screen, mode 3: 80 columns by 25 rows of code page 437
// characters, written as DOS writes a program's output to the console. A
// character goes where the cursor is and moves it on, to the next row after
// the last column; CR goes back to column 0, LF to the next row (as a DOS C
// program's "\n", written as CR LF), BS one column left, TAB to the next
// multiple of 8, BEL makes no mark; every other code is a glyph. Past the
// last row the screen scrolls up.
#ifndef PLATFORM_WEB_TEXT_CELLS_H
#define PLATFORM_WEB_TEXT_CELLS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace web {

class TextCells {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    TextCells() { clear(); }

    // Blank, the cursor top-left, as the mode switch leaves it.
    void clear();
    void write(uint8_t character);

    // The 25 rows as Unicode text, one line each without its trailing
    // blanks, joined by "\n".
    [[nodiscard]] std::string text() const;

private:
    void next_row();

    std::array<uint8_t, static_cast<std::size_t>(columns) * rows> cells_{};
    int column_ = 0;
    int row_ = 0;
};

} // namespace web

#endif
