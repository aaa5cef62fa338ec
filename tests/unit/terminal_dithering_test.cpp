// How close half blocks in 240 and 16 colours come to the screen's own
// colours, with libchafa's dithering and without, on the sample pictures:
// the bytes drawn are read back cell by cell, in xterm's colours, and
// compared with the exact screen. Dithering moves each half block away from
// its own pixel's colour, to bring areas closer on average: it is used
// where areas come closer.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/terminal/drawing.h"

namespace {

using pc::Rgb;
using terminal::Dithering;

// A colour number as xterm shows it.
Rgb xterm_colour(int index)
{
    // The order matters: command() turns 30 to 37 into numbers 0 to 7, and 90 to 97 into 8 to 15.
    static constexpr std::array<Rgb, 16> system{{{0, 0, 0},
                                                 {205, 0, 0},
                                                 {0, 205, 0},
                                                 {205, 205, 0},
                                                 {0, 0, 238},
                                                 {205, 0, 205},
                                                 {0, 205, 205},
                                                 {229, 229, 229},
                                                 {127, 127, 127},
                                                 {255, 0, 0},
                                                 {0, 255, 0},
                                                 {255, 255, 0},
                                                 {92, 92, 255},
                                                 {255, 0, 255},
                                                 {0, 255, 255},
                                                 {255, 255, 255}}};
    if (index < 16)
        return system[static_cast<std::size_t>(index)];
    if (index < 232) {
        // The first step of the cube is wider than the rest: 0 gives 0, 1 gives 95, then 40 more
        // each time up to 255 for 5.
        const auto level = [](int v) { return static_cast<uint8_t>(v == 0 ? 0 : 55 + 40 * v); };
        // Three digits in base 6, red first. For 110, n is 94, the digits are 2, 3 and 4, and the
        // colour is (135, 175, 215).
        const int n = index - 16;
        return {level(n / 36), level(n / 6 % 6), level(n % 6)};
    }
    const auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
}

// The terminal's cells after `bytes`, each as its upper and lower half.
class Cells {
public:
    // Halves start at a colour that xterm_colour() never gives, so a half left undrawn cannot pass
    // for a drawn one.
    Cells(int columns, int rows)
        : columns_(columns), halves_(static_cast<std::size_t>(columns * rows * 2), Rgb{1, 2, 3})
    {
    }

    // Reads the bytes as the terminal would: escape sequences go to command(), which moves the
    // cursor or changes colours, and characters go to put(), which uses both. An unexpected byte
    // fails the test, but the assertion leaves only this method, so the caller goes on with the
    // cells drawn so far.
    void play(const std::string &bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (bytes[at] == '\033' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
                // The parameters run up to the first byte from 0x40 to 0x7E, which names the
                // command: "38;5;110" and 'm', for example. In a sequence cut short, bytes[end] is
                // the string's closing null, which command() ignores, and the loop then ends.
                std::size_t end = at + 2;
                while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E))
                    ++end;
                command(bytes.substr(at + 2, end - at - 2), bytes[end]);
                at = end + 1;
                continue;
            }
            const std::string_view rest(bytes.data() + at, bytes.size() - at);
            // Each of the three block characters takes three bytes in UTF-8, hence the steps of 3.
            // The upper half block paints its top in the foreground and leaves the background
            // below; the lower one does the reverse.
            if (rest.starts_with("\u2580")) {
                put(foreground(), background());
                at += 3;
            } else if (rest.starts_with("\u2584")) {
                put(background(), foreground());
                at += 3;
            } else if (rest.starts_with("\u2588")) {
                put(foreground(), foreground());
                at += 3;
            } else {
                ASSERT_EQ(bytes[at], ' ') << "at byte " << at;
                put(background(), background());
                at += 1;
            }
        }
    }

    // Half rows count from the top of the terminal, two to each row of cells.
    [[nodiscard]] Rgb half(int column, int half_row) const
    {
        return halves_[static_cast<std::size_t>(half_row * columns_ + column)];
    }

private:
    void command(const std::string &parameters, char final)
    {
        // A parameter left empty counts as 0, so a bare "m" resets the colours.
        std::vector<int> numbers{0};
        for (const char c : parameters) {
            if (c == ';')
                numbers.push_back(0);
            else if (c >= '0' && c <= '9')
                numbers.back() = numbers.back() * 10 + (c - '0');
        }
        // The terminal counts rows and columns from 1, the fields from 0: "5;9" gives row 4,
        // column 8.
        if (final == 'H') {
            row_ = numbers[0] - 1;
            column_ = numbers.size() > 1 ? numbers[1] - 1 : 0;
        } else if (final == 'm') {
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                const int n = numbers[i];
                if (n == 0) {
                    // The same state as a new Cells has.
                    fg_ = 7, bg_ = 0, inverse_ = false;
                } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
                    (n == 38 ? fg_ : bg_) = numbers[i + 2];
                    // Skips the 5 and the colour number, which would otherwise be read as codes of
                    // their own: in "38;5;7", the 7 would switch inverse on.
                    i += 2;
                } else if (n >= 30 && n <= 37) {
                    fg_ = n - 30;
                } else if (n >= 40 && n <= 47) {
                    bg_ = n - 40;
                } else if (n >= 90 && n <= 97) {
                    fg_ = n - 90 + 8;
                } else if (n >= 100 && n <= 107) {
                    bg_ = n - 100 + 8;
                } else if (n == 7 || n == 27) {
                    inverse_ = n == 7;
                }
            }
        }
    }

    // Inverse swaps the colours only when they are read. The fields keep what was set, so code 27
    // brings the plain order back.
    [[nodiscard]] Rgb foreground() const { return xterm_colour(inverse_ ? bg_ : fg_); }
    [[nodiscard]] Rgb background() const { return xterm_colour(inverse_ ? fg_ : bg_); }

    // Stores both halves of the cell at the cursor: with 160 columns, row 3, column 10 goes to
    // places 970 and 1130. Nothing wraps after the last column, so a new row needs an 'H' first.
    void put(Rgb upper, Rgb lower)
    {
        halves_[static_cast<std::size_t>(2 * row_ * columns_ + column_)] = upper;
        halves_[static_cast<std::size_t>((2 * row_ + 1) * columns_ + column_)] = lower;
        ++column_;
    }

    int columns_;
    std::vector<Rgb> halves_;
    int row_ = 0, column_ = 0, fg_ = 7, bg_ = 0;
    bool inverse_ = false;
};

double distance(double r, double g, double b) { return std::sqrt(r * r + g * g + b * b); }

// Both are distances between colours with channels of 0 to 255. Two halves off by +20 and -20 in
// red count 20 each in the first measure, but cancel out in the second if they share an area.
struct Error {
    double halves; // mean distance of each half block from its pixel's colour
    double areas;  // mean distance of each area of 4 × 4 halves from the screen's there, on average
};

// The sample picture on a 160 × 50 terminal of `term`.
Error error_of(const char *term, Dithering dithering)
{
    // The environment points into this string, which therefore has to stay alive and unchanged
    // beside it. The picture must already be in the display memory, as this function only draws
    // and measures it.
    std::string variable = std::string("TERM=") + term;
    std::array<char *, 2> environment{variable.data(), nullptr};
    const terminal::Drawing drawing(environment.data(), dithering);
    const terminal::TerminalSize size{160, 50, 0, 0};
    Cells cells(size.columns, size.rows);
    cells.play(drawing.draw(size));

    const pc::Area area = terminal::cell_area(size);
    const pc::Frame frame;
    const int halves_high = 2 * area.height;
    // The screen pixel that a half block stands for, counted from the corner of the drawn area.
    // The cells count from the terminal's corner, so area.x and 2 * area.y are added for them
    // below.
    const auto exact = [&](int column, int half) {
        return frame.pixel(pc::sample_at(column, area.width, pc::screen_width),
                           pc::sample_at(half, halves_high, pc::screen_height));
    };
    double halves = 0;
    for (int half = 0; half < halves_high; ++half)
        for (int column = 0; column < area.width; ++column) {
            const Rgb shown = cells.half(area.x + column, 2 * area.y + half);
            const Rgb wanted = exact(column, half);
            halves += distance(shown.r - wanted.r, shown.g - wanted.g, shown.b - wanted.b);
        }
    constexpr int side = 4;
    double areas = 0;
    int area_count = 0;
    // Only whole areas count, so that dividing by side * side holds: a width of 133 gives 33 areas
    // and leaves the last column out.
    for (int top = 0; top + side <= halves_high; top += side)
        for (int left = 0; left + side <= area.width; left += side) {
            std::array<double, 3> difference{};
            for (int half = top; half < top + side; ++half)
                for (int column = left; column < left + side; ++column) {
                    const Rgb shown = cells.half(area.x + column, 2 * area.y + half);
                    const Rgb wanted = exact(column, half);
                    // Differences keep their sign and are summed before the distance is taken,
                    // which lets errors in opposite directions cancel, as they do for an eye that
                    // blends neighbours.
                    difference[0] += shown.r - wanted.r;
                    difference[1] += shown.g - wanted.g;
                    difference[2] += shown.b - wanted.b;
                }
            areas += distance(difference[0], difference[1], difference[2]) / (side * side);
            ++area_count;
        }
    return {halves / (area.width * halves_high), areas / area_count};
}

// The terminal's name decides how many colours are drawn; `colours` is only a label for the output
// and the test's name.
struct DitheringCase {
    const char *picture;
    const char *term;
    const char *colours;
};

// GoogleTest finds this by the type's namespace and uses it to show the parameter.
void PrintTo(const DitheringCase &c, std::ostream *out) { *out << c.picture << " in " << c.colours; }

class DitheringOfHalfBlocks : public ::testing::TestWithParam<DitheringCase> {};

TEST_P(DitheringOfHalfBlocks, BringsAreasCloserToTheScreen)
{
    const DitheringCase &c = GetParam();
    const std::string path = std::string(SAMPLES_FOLDER) + "/" + c.picture;
    // The ending picks the loader. Either one fills the display memory directly, 320 × 200 = 64000
    // bytes, and a failed load stops the test before anything is measured.
    const bool bmp = path.ends_with(".bmp");
    ASSERT_EQ(bmp ? loadbmp(path.c_str(), 320, 200, reinterpret_cast<char *>(pc::display_memory.data()))
                  : loadpcx(path.c_str(), 64000, reinterpret_cast<char *>(pc::display_memory.data())),
              1);

    // Both runs draw the same screen, so the dithering setting alone makes the difference.
    const Error plain = error_of(c.term, Dithering::none);
    const Error chosen = error_of(c.term, Dithering::where_it_helps);
    std::printf("%s in %s: half blocks %.1f without dithering, %.1f as drawn; 4 x 4 areas %.1f, %.1f\n", c.picture,
                c.colours, plain.halves, chosen.halves, plain.areas, chosen.areas);
    // Only the areas have to improve. The error of single halves may grow with dithering, so it is
    // printed and not checked.
    EXPECT_LT(chosen.areas, plain.areas);
}

INSTANTIATE_TEST_SUITE_P(Samples, DitheringOfHalfBlocks,
                         ::testing::Values(DitheringCase{"nuages.bmp", "tmux-256color", "240 colours"},
                                           DitheringCase{"babylon5.pcx", "tmux-256color", "240 colours"},
                                           DitheringCase{"nuages.bmp", "linux", "16 colours"},
                                           DitheringCase{"babylon5.pcx", "linux", "16 colours"}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ: "nuages.bmp" in "240 colours" becomes
                             // nuages_bmp_240_colours.
                             std::string name = std::string(info.param.picture) + "_" + info.param.colours;
                             for (char &ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch)) == 0)
                                     ch = '_';
                             return name;
                         });

} // namespace
