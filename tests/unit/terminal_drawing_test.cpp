// How the screen is laid out and drawn in a terminal.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/frame.h"
#include "platform/terminal/drawing.h"

namespace {

struct AreaCase {
    const char *name;
    terminal::TerminalSize size;
    pc::Area cells;
};

void PrintTo(const AreaCase &c, std::ostream *out) { *out << c.name; }

class CellArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(CellArea, IsTheLargest4By3AreaCentred)
{
    EXPECT_EQ(terminal::cell_area(GetParam().size), GetParam().cells);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sizes, CellArea,
    ::testing::Values(
        // Cells twice as tall as wide where the terminal does not say: 80 × 24
        // cells are 80 × 48 squares, whose 4:3 part is 64 × 48.
        AreaCase{"wide_terminal", {80, 24, 0, 0}, {8, 0, 64, 24}},
        AreaCase{"tall_terminal", {80, 60, 0, 0}, {0, 15, 80, 30}},
        AreaCase{"exactly_4_by_3", {160, 60, 0, 0}, {0, 0, 160, 60}},
        // 10 × 20 pixel cells: 100 × 30 cells are 1000 × 600 pixels, whose
        // 4:3 part is 800 × 600, 80 cells wide.
        AreaCase{"cells_of_known_size", {100, 30, 1000, 600}, {10, 0, 80, 30}},
        // Square cells: 100 × 50 cells of 8 × 8 pixels are 800 × 400; the
        // 4:3 part is 533 × 400, 66 cells wide.
        AreaCase{"square_cells", {100, 50, 800, 400}, {17, 0, 66, 50}},
        AreaCase{"one_cell", {1, 1, 0, 0}, {0, 0, 1, 0}},
        // Fewer pixels than cells, as some pseudo-terminals tell: no size.
        AreaCase{"fewer_pixels_than_cells", {80, 24, 10, 10}, {8, 0, 64, 24}},
        AreaCase{"fewer_pixel_rows_than_rows", {80, 24, 800, 10}, {8, 0, 64, 24}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(CellArea, PicturesOfPixelsKeepOffTheLastRow)
{
    // 100 × 30 cells of 10 × 20 pixels: half blocks take all 30 rows; a
    // picture of pixels the 29 above the last, 1000 × 580 pixels, whose 4:3
    // part is 773 × 580, 77 cells wide.
    const terminal::TerminalSize size{100, 30, 1000, 600};
    EXPECT_EQ(terminal::cell_area(size, terminal::PictureKind::half_blocks), (pc::Area{10, 0, 80, 30}));
    EXPECT_EQ(terminal::cell_area(size, terminal::PictureKind::kitty), (pc::Area{11, 0, 77, 29}));
    EXPECT_EQ(terminal::cell_area(size, terminal::PictureKind::sixels), (pc::Area{11, 0, 77, 29}));
    // With rows to spare, centred in the rows above the last: 30 of 39.
    const terminal::TerminalSize tall{80, 40, 640, 640};
    EXPECT_EQ(terminal::cell_area(tall, terminal::PictureKind::kitty), (pc::Area{0, 4, 80, 30}));
    // A terminal of one row has no row to spare.
    EXPECT_EQ(terminal::cell_area({4, 1, 40, 20}, terminal::PictureKind::sixels),
              terminal::cell_area({4, 1, 40, 20}));
}

struct BoundCase {
    const char *name;
    terminal::TerminalSize size;
    terminal::PictureKind kind;
    pc::Area cells;
    terminal::CellPixels drawn;
};

void PrintTo(const BoundCase &c, std::ostream *out) { *out << c.name; }

class BoundedDrawing : public ::testing::TestWithParam<BoundCase> {};

// Whatever size a terminal claims, what is drawn stays within the most
// cells or pixels, centred where it would have been.
TEST_P(BoundedDrawing, StaysWithinTheMost)
{
    const BoundCase &c = GetParam();
    const pc::Area area = terminal::cell_area(c.size, c.kind);
    EXPECT_EQ(area, c.cells);
    const terminal::CellPixels drawn = terminal::drawn_cell(c.size, c.kind, area);
    EXPECT_EQ(drawn, c.drawn);
    if (c.kind == terminal::PictureKind::kitty) {
        EXPECT_LE(area.width * drawn.width, terminal::max_picture_width);
        EXPECT_LE(area.height * drawn.height, terminal::max_picture_height);
    }
    if (c.kind == terminal::PictureKind::sixels) {
        EXPECT_LE(area.width * drawn.width, terminal::max_sixel_width);
        EXPECT_LE(area.height * drawn.height, terminal::max_sixel_height);
    }
}

using terminal::PictureKind;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sizes, BoundedDrawing,
    ::testing::Values(
        // Half blocks: at most 640 × 240 cells, in the middle.
        BoundCase{"cells_10000", {10000, 10000, 0, 0}, PictureKind::half_blocks, {4680, 4880, 640, 240}, {8, 8}},
        BoundCase{"cells_65535", {65535, 65535, 0, 0}, PictureKind::half_blocks, {32447, 32647, 640, 240}, {8, 8}},
        BoundCase{"wide_but_low", {65535, 24, 0, 0}, PictureKind::half_blocks, {32735, 0, 64, 24}, {8, 8}},
        // Under the most, as before: 100 × 30 cells of 10 × 20 pixels.
        BoundCase{"kitty_of_usual_size", {100, 30, 1000, 600}, PictureKind::kitty, {11, 0, 77, 29}, {10, 20}},
        // 80 × 24 cells said to be 65535 pixels each way: cells of 819 ×
        // 2730, the 4:3 area 80 × 18 of them above the last row, drawn with
        // 16 × 53 pixels each for the terminal to scale.
        BoundCase{"kitty_of_huge_pixels", {80, 24, 65535, 65535}, PictureKind::kitty, {0, 2, 80, 18}, {16, 53}},
        // One pixel a cell, 65535 cells each way: at most a cell per pixel.
        BoundCase{"kitty_of_huge_cells", {65535, 65535, 65535, 65535}, PictureKind::kitty, {32127, 32287, 1280, 960},
                  {1, 1}},
        // Sixels are not scaled: the area holds at most 2880 × 2160 of
        // their pixels, in cells of 10 × 20: 288 × 108 cells at most.
        BoundCase{"sixels_of_huge_cells", {1000, 300, 10000, 6000}, PictureKind::sixels, {356, 95, 288, 108},
                  {10, 20}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(BoundedDrawing, SixelsOfCellsLargerThanTheMostAreHalfBlocks)
{
    std::string term = "TERM=mlterm";
    std::array<char *, 2> environment{term.data(), nullptr};
    const terminal::Drawing picture(environment.data());
    EXPECT_EQ(picture.kind({80, 24, 65535, 65535}), PictureKind::half_blocks);
    EXPECT_EQ(picture.kind({80, 24, 12800, 4800}), PictureKind::sixels);
    EXPECT_EQ(picture.kind({80, 24, 80 * 2881, 24 * 20}), PictureKind::half_blocks);
}

TEST(ScreenPixels, NoneForNoSize)
{
    for (const auto layout : {terminal::PixelLayout::rgba, terminal::PixelLayout::rgb}) {
        EXPECT_TRUE(terminal::screen_pixels(0, 10, 1, 1, layout).empty());
        EXPECT_TRUE(terminal::screen_pixels(10, -1, 1, 1, layout).empty());
    }
}

TEST(ScreenPixels, SampleTheScreenNearestNeighbourInUniformBlocks)
{
    // Every pixel's index tells its place: column x in red, row y in green.
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            pc::display_memory[static_cast<std::size_t>(y * pc::screen_width + x)] =
                static_cast<uint8_t>((x / 40) * 16 + y / 25);
    for (int index = 0; index < pc::Dac::register_count; ++index) {
        pc::dac.set_write_index(static_cast<uint8_t>(index));
        pc::dac.write_data(static_cast<uint8_t>(index / 16 * 4));
        pc::dac.write_data(static_cast<uint8_t>(index % 16 * 4));
        pc::dac.write_data(63);
    }

    const int columns = 8, rows = 8, block_width = 3, block_height = 2;
    for (const auto layout : {terminal::PixelLayout::rgba, terminal::PixelLayout::rgb}) {
        const std::vector<uint8_t> pixels =
            terminal::screen_pixels(columns, rows, block_width, block_height, layout);
        const std::size_t row_bytes = terminal::screen_row_bytes(columns * block_width, layout);
        const std::size_t pixel_bytes = layout == terminal::PixelLayout::rgba ? 4 : 3;
        ASSERT_EQ(pixels.size(), row_bytes * (rows * block_height));
        for (int py = 0; py < rows * block_height; ++py)
            for (int px = 0; px < columns * block_width; ++px) {
                // Sample (c, r) shows screen pixel (c × 320 / 8, r × 200 / 8).
                const int column = px / block_width, row = py / block_height;
                const std::size_t at =
                    static_cast<std::size_t>(py) * row_bytes + static_cast<std::size_t>(px) * pixel_bytes;
                EXPECT_EQ(pixels[at], pc::Dac::to_8bit(static_cast<uint8_t>(column * 4))) << px << "," << py;
                EXPECT_EQ(pixels[at + 1], pc::Dac::to_8bit(static_cast<uint8_t>(row * 4))) << px << "," << py;
                EXPECT_EQ(pixels[at + 2], 255);
                if (pixel_bytes == 4) {
                    EXPECT_EQ(pixels[at + 3], 255);
                }
            }
    }
}

// Finer than the screen, rows of samples repeat screen rows, as many times
// as they come (here 2 or 3): each still shows the screen row at its centre.
TEST(ScreenPixels, FinerThanTheScreenEachRowItsOwn)
{
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            pc::display_memory[static_cast<std::size_t>(y * pc::screen_width + x)] = static_cast<uint8_t>(x + y);
    for (int index = 0; index < pc::Dac::register_count; ++index) {
        pc::dac.set_write_index(static_cast<uint8_t>(index));
        pc::dac.write_data(static_cast<uint8_t>(index % 64));
        pc::dac.write_data(static_cast<uint8_t>(index / 4));
        pc::dac.write_data(static_cast<uint8_t>(63 - index % 64));
    }
    const pc::Frame frame;
    const int columns = 7, rows = 450;
    for (const auto layout : {terminal::PixelLayout::rgba, terminal::PixelLayout::rgb}) {
        const std::vector<uint8_t> pixels = terminal::screen_pixels(columns, rows, 1, 1, layout);
        const std::size_t row_bytes = terminal::screen_row_bytes(columns, layout);
        const std::size_t pixel_bytes = layout == terminal::PixelLayout::rgba ? 4 : 3;
        ASSERT_EQ(pixels.size(), row_bytes * rows);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const pc::Rgb expected = frame.pixel(pc::sample_at(column, columns, pc::screen_width),
                                                     pc::sample_at(row, rows, pc::screen_height));
                const std::size_t at =
                    static_cast<std::size_t>(row) * row_bytes + static_cast<std::size_t>(column) * pixel_bytes;
                ASSERT_EQ((std::array<uint8_t, 3>{pixels[at], pixels[at + 1], pixels[at + 2]}),
                          (std::array<uint8_t, 3>{expected.r, expected.g, expected.b}))
                    << column << "," << row;
            }
    }
}

// Rows of RGB in whole words of four bytes, whatever their width: each row
// starts on its own word, the bytes between rows left at 0.
TEST(ScreenPixels, RowsInWholeWords)
{
    const std::array<std::pair<int, std::size_t>, 6> widths{
        {{0, 0}, {1, 4}, {4, 12}, {5, 16}, {770, 2312}, {2370, 7112}}};
    for (const auto &[width, bytes] : widths)
        EXPECT_EQ(terminal::screen_row_bytes(width, terminal::PixelLayout::rgb), bytes) << width;

    // The top half in register 1, the bottom in register 2.
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x)
            pc::display_memory[static_cast<std::size_t>(y * pc::screen_width + x)] = y < 100 ? 1 : 2;
    pc::dac.set_write_index(1);
    for (const uint8_t level : {63, 0, 21, 10, 42, 63})
        pc::dac.write_data(level);
    const std::vector<uint8_t> top{255, 0, 85}, bottom{40, 170, 255};

    const std::vector<uint8_t> pixels = terminal::screen_pixels(5, 2, 1, 1, terminal::PixelLayout::rgb);
    ASSERT_EQ(pixels.size(), 32U);
    for (int x = 0; x < 5; ++x) {
        const auto at = pixels.begin() + 3 * x;
        EXPECT_EQ(std::vector<uint8_t>(at, at + 3), top) << x;
        EXPECT_EQ(std::vector<uint8_t>(at + 16, at + 19), bottom) << x;
    }
    EXPECT_EQ(pixels[15], 0);
    EXPECT_EQ(pixels[31], 0);
}

// Where a sample covers several screen pixels, it takes the one at its
// centre: a grid of 8 × 8 over 320 × 200 sees only the pixels at
// (40 c + 20, 25 r + 12), marked here in register 1.
TEST(ScreenPixels, SampleTheCentreOfWhatTheyCover)
{
    pc::display_memory.fill(0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            pc::display_memory[static_cast<std::size_t>((25 * r + 12) * pc::screen_width + 40 * c + 20)] = 1;
    pc::dac.set_write_index(1);
    for (int component = 0; component < 3; ++component)
        pc::dac.write_data(63);

    const std::vector<uint8_t> pixels = terminal::screen_pixels(8, 8, 1, 1, terminal::PixelLayout::rgba);
    for (std::size_t at = 0; at < pixels.size(); at += 4)
        ASSERT_EQ(pixels[at], 255) << "sample " << at / 4;
}

struct TermCase {
    const char *name;
    std::vector<std::string> environment;
    terminal::PictureKind with_pixel_size;
    terminal::ColourDepth depth;
};

void PrintTo(const TermCase &c, std::ostream *out) { *out << c.name; }

class TerminalKinds : public ::testing::TestWithParam<TermCase> {};

// What the environment says of the terminal chooses how to draw; pictures of
// pixels only where the terminal tells the size of its cells.
TEST_P(TerminalKinds, ChooseTheBestTheTerminalHas)
{
    std::vector<std::string> variables = GetParam().environment;
    std::vector<char *> environment;
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    const terminal::Drawing picture(environment.data());
    EXPECT_EQ(picture.kind({100, 30, 1000, 600}), GetParam().with_pixel_size);
    EXPECT_EQ(picture.kind({100, 30, 0, 0}), terminal::PictureKind::half_blocks);
    EXPECT_EQ(picture.kind({80, 24, 10, 10}), terminal::PictureKind::half_blocks);
    EXPECT_EQ(picture.depth(), GetParam().depth);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalKinds,
    ::testing::Values(
        TermCase{"kitty", {"TERM=xterm-kitty"}, terminal::PictureKind::kitty, terminal::ColourDepth::direct},
        TermCase{"mlterm_has_sixels", {"TERM=mlterm"}, terminal::PictureKind::sixels, terminal::ColourDepth::indexed_256},
        TermCase{"tmux_truecolor", {"TERM=tmux-256color", "COLORTERM=truecolor"}, terminal::PictureKind::half_blocks,
                 terminal::ColourDepth::direct},
        TermCase{"tmux", {"TERM=tmux-256color"}, terminal::PictureKind::half_blocks, terminal::ColourDepth::indexed_256},
        TermCase{"linux_console", {"TERM=linux"}, terminal::PictureKind::half_blocks, terminal::ColourDepth::indexed_16}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
