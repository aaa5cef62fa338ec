// The picture loaders against small files built byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pictures/pictures.h"
#include "platform/pc/dac.h"
#include "tests/picture_bytes.h"
#include "tests/unit/temp_folder.h"

namespace {

constexpr uint8_t untouched = 0x5A; // what the target holds before a load

void fill_dac(uint8_t intensity)
{
    for (int coul = 0; coul < pc::Dac::register_count; ++coul) {
        pc::dac.set_write_index(static_cast<uint8_t>(coul));
        for (int component = 0; component < 3; ++component)
            pc::dac.write_data(intensity);
    }
}

class Loaders : public ::testing::Test {
protected:
    void SetUp() override { fill_dac(33); }

    // The target is a 64 KiB segment of its own, so that the sanitizers
    // see any write outside it.
    std::vector<char> target = std::vector<char>(65536, static_cast<char>(untouched));
    TempFolder folder;

    [[nodiscard]] uint8_t at(std::size_t offset) const { return static_cast<uint8_t>(target[offset]); }

    // True when the target holds `expected` from `offset` on.
    [[nodiscard]] bool holds(std::size_t offset, const Bytes &expected) const
    {
        return std::equal(expected.begin(), expected.end(), target.begin() + static_cast<std::ptrdiff_t>(offset),
                          [](uint8_t e, char t) { return e == static_cast<uint8_t>(t); });
    }

    [[nodiscard]] std::size_t untouched_count() const
    {
        return static_cast<std::size_t>(std::count(target.begin(), target.end(), static_cast<char>(untouched)));
    }
};

struct RunLengthCase {
    const char *name;
    Bytes coded;
    uint32_t taille;
    Bytes written; // from the start of the target; the rest stays untouched
};

void PrintTo(const RunLengthCase &c, std::ostream *out) { *out << c.name; }

class RunLength : public Loaders, public ::testing::WithParamInterface<RunLengthCase> {};

TEST_P(RunLength, DecodesIntoTheTarget)
{
    const RunLengthCase &c = GetParam();
    const std::string file = folder.write("picture.pcx", pcx_file(c.coded));

    ASSERT_EQ(loadpcx(file.c_str(), c.taille, target.data()), 1);
    EXPECT_TRUE(holds(0, c.written));
    EXPECT_EQ(untouched_count(), target.size() - c.written.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Codes, RunLength,
    ::testing::Values(
        RunLengthCase{"literals", {0x00, 0x01, 0xBF}, 3, {0x00, 0x01, 0xBF}},
        RunLengthCase{"run_of_one", {0xC1, 0x07}, 1, {0x07}},
        RunLengthCase{"run_of_63", {0xFF, 0x09}, 63, repeat(63, 0x09)},
        RunLengthCase{"value_from_C0_up_as_run", {0xC1, 0xC0, 0xC1, 0xFF}, 2, {0xC0, 0xFF}},
        RunLengthCase{"zero_run_consumes_its_value", {0xC0, 0x33, 0x44}, 1, {0x44}},
        RunLengthCase{"as_many_zero_runs_as_taille_go_on", {0xC0, 0x33, 0xC0, 0x33, 0x05}, 2, {0x05, 0x0C}},
        RunLengthCase{"more_zero_runs_than_taille_end_the_picture",
                      {0xC0, 0x33, 0xC0, 0x33, 0xC0, 0x33, 0x05}, 2, {}},
        RunLengthCase{"stops_at_taille", {0x01, 0x02, 0x03, 0x04}, 2, {0x01, 0x02}},
        RunLengthCase{"run_crossing_taille_is_written_whole", {0x01, 0xC5, 0x02, 0x03}, 3,
                      {0x01, 0x02, 0x02, 0x02, 0x02, 0x02}},
        RunLengthCase{"taille_0_still_carries_out_one_run", {0xC3, 0x04, 0x05}, 0, {0x04, 0x04, 0x04}},
        RunLengthCase{"taille_0_still_carries_out_one_literal", {0x06, 0x07}, 0, {0x06}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// Files that end before the picture does: the decoding stops there, with
// nothing written for what the file does not hold.
class EndOfFile : public Loaders, public ::testing::WithParamInterface<RunLengthCase> {};

TEST_P(EndOfFile, EndsTheDecoding)
{
    const RunLengthCase &c = GetParam();
    const std::string file = folder.write("short.pcx", repeat(128, 0) + c.coded);

    ASSERT_EQ(loadpcx(file.c_str(), c.taille, target.data()), 1);
    EXPECT_TRUE(holds(0, c.written));
    EXPECT_EQ(untouched_count(), target.size() - c.written.size());
}

INSTANTIATE_TEST_SUITE_P(
    ShortFiles, EndOfFile,
    ::testing::Values(RunLengthCase{"no_pixel_data", {}, 64000, {}},
                      RunLengthCase{"after_a_literal", {0x11}, 64000, {0x11}},
                      RunLengthCase{"inside_a_run", {0x11, 0xC5}, 64000, {0x11}},
                      RunLengthCase{"after_a_zero_run_code", {0x11, 0xC0}, 64000, {0x11}},
                      RunLengthCase{"after_a_whole_zero_run", {0x11, 0xC0, 0x22}, 64000, {0x11}}),
    [](const auto &info) { return std::string(info.param.name); });

// 1040 runs of 63 fill the segment up to 65520.
Bytes runs_up_to_65520(uint8_t value)
{
    Bytes coded;
    for (int run = 0; run < 1040; ++run)
        coded = coded + Bytes{0xFF, value};
    return coded;
}

TEST_F(Loaders, PcxPositionsWrapWithinTheSegment)
{
    // A run that ends at 65536 exactly; the next five bytes land at the
    // segment's start.
    const Bytes coded = runs_up_to_65520(0x01) + Bytes{0xD0, 0x01} + repeat(5, 0x02);
    const std::string file = folder.write("big.pcx", pcx_file(coded));

    ASSERT_EQ(loadpcx(file.c_str(), 65536 + 5, target.data()), 1);
    EXPECT_TRUE(holds(0, repeat(5, 0x02)));
    EXPECT_EQ(at(5), 0x01);
    EXPECT_EQ(at(65535), 0x01);
}

TEST_F(Loaders, PcxRunAcrossTheSegmentEndGoesOnAtItsStart)
{
    // A run of 20 from 65520: 16 bytes to the end, 4 from the start.
    const Bytes coded = runs_up_to_65520(0x01) + Bytes{0xD4, 0x03};
    const std::string file = folder.write("across.pcx", pcx_file(coded));

    ASSERT_EQ(loadpcx(file.c_str(), 65520 + 20, target.data()), 1);
    EXPECT_TRUE(holds(65520, repeat(16, 0x03)));
    EXPECT_TRUE(holds(0, repeat(4, 0x03)));
    EXPECT_EQ(at(4), 0x01);
    EXPECT_EQ(at(65519), 0x01);
    EXPECT_EQ(untouched_count(), 0U);
}

TEST_F(Loaders, PcxColourTableComesFromTheLast768BytesInSixBits)
{
    Bytes table = repeat(768, 0);
    const Bytes first{255, 4, 3}; // 63, 1, 0 once the two low bits are gone
    std::copy(first.begin(), first.end(), table.begin());
    for (int coul = 1; coul < 256; ++coul)
        for (int component = 0; component < 3; ++component)
            table[static_cast<std::size_t>(coul * 3 + component)] = static_cast<uint8_t>(coul + component * 4);
    // The byte in front of the table is not looked at.
    Bytes file = repeat(128, 0) + Bytes{0x01} + Bytes{0x99} + table;
    const std::string name = folder.write("colours.pcx", file);

    ASSERT_EQ(loadpcx(name.c_str(), 1, target.data()), 1);
    EXPECT_EQ(pc::dac.colour(0), (pc::Rgb{63, 1, 0}));
    for (int coul = 1; coul < 256; ++coul)
        EXPECT_EQ(pc::dac.colour(static_cast<uint8_t>(coul)),
                  (pc::Rgb{static_cast<uint8_t>(coul >> 2), static_cast<uint8_t>(((coul + 4) & 0xFF) >> 2),
                           static_cast<uint8_t>(((coul + 8) & 0xFF) >> 2)}))
            << "register " << coul;
}

TEST_F(Loaders, BmpColourTableIsBlueGreenRedReserved)
{
    Bytes table = repeat(1024, 0);
    const Bytes entry{10, 20, 30, 40};
    std::copy(entry.begin(), entry.end(), table.begin() + 4 * 77);
    const std::string file = folder.write("colours.bmp", bmp_file({}, table));

    ASSERT_EQ(loadbmp(file.c_str(), 320, 0, target.data()), 1);
    EXPECT_EQ(pc::dac.colour(77), (pc::Rgb{7, 5, 2}));
    EXPECT_EQ(pc::dac.colour(76), (pc::Rgb{0, 0, 0}));
    EXPECT_EQ(untouched_count(), target.size());
}

TEST_F(Loaders, BmpRowsComeBottomFirst)
{
    Bytes rows;
    for (int ligne = 0; ligne < 200; ++ligne)
        rows = rows + repeat(320, static_cast<uint8_t>(ligne));
    const std::string file = folder.write("rows.bmp", bmp_file(rows));

    ASSERT_EQ(loadbmp(file.c_str(), 320, 200, target.data()), 1);
    for (int ligne = 0; ligne < 200; ++ligne)
        ASSERT_TRUE(holds(static_cast<std::size_t>(199 - ligne) * 320, repeat(320, static_cast<uint8_t>(ligne))))
            << "file row " << ligne;
    EXPECT_TRUE(holds(64000, repeat(1536, untouched)));
}

TEST_F(Loaders, BmpNarrowRowsStepByTheScreenWidth)
{
    const std::string file = folder.write("narrow.bmp", bmp_file(repeat(100, 1) + repeat(100, 2)));

    ASSERT_EQ(loadbmp(file.c_str(), 100, 2, target.data()), 1);
    EXPECT_TRUE(holds(63680, repeat(100, 1)));
    EXPECT_TRUE(holds(63360, repeat(100, 2)));
    EXPECT_EQ(untouched_count(), target.size() - 200);
}

TEST_F(Loaders, BmpRowPastTheSegmentEndWrapsToItsStart)
{
    const std::string file = folder.write("wide.bmp", bmp_file(repeat(1856, 3) + repeat(144, 4)));

    ASSERT_EQ(loadbmp(file.c_str(), 2000, 1, target.data()), 1);
    EXPECT_TRUE(holds(63680, repeat(1856, 3)));
    EXPECT_TRUE(holds(0, repeat(144, 4)));
    EXPECT_EQ(untouched_count(), target.size() - 2000);
}

TEST_F(Loaders, BmpWithoutRowsToReadLoadsOnlyTheColours)
{
    Bytes table = repeat(1024, 0);
    table[2] = 0xFF;
    const std::string file = folder.write("empty.bmp", bmp_file(repeat(64000, 9), table));

    for (const auto &[largeur, hauteur] : {std::pair<int16_t, int16_t>{320, 0}, {320, -5}, {-320, 200}}) {
        fill_dac(33);
        ASSERT_EQ(loadbmp(file.c_str(), largeur, hauteur, target.data()), 1);
        EXPECT_EQ(pc::dac.colour(0), (pc::Rgb{63, 0, 0})) << largeur << " × " << hauteur;
        EXPECT_EQ(untouched_count(), target.size()) << largeur << " × " << hauteur;
    }
}

TEST_F(Loaders, BmpEndingInsideARowStopsThere)
{
    const std::string file = folder.write("cut.bmp", bmp_file(repeat(320, 1) + repeat(160, 2)));

    ASSERT_EQ(loadbmp(file.c_str(), 320, 200, target.data()), 1);
    EXPECT_TRUE(holds(63680, repeat(320, 1)));
    EXPECT_TRUE(holds(63360, repeat(160, 2)));
    EXPECT_EQ(untouched_count(), target.size() - 480);
}

// Bytes that count up from 0x80: none of them loads as black, and a
// register read from the wrong place in the file shows it.
Bytes counting_from_0x80(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(0x80 + i);
    return bytes;
}

// Every register as `bytes` load it from register 0 on, red, green and
// blue in turn, and black beyond the last of them.
void expect_registers_from(const Bytes &bytes, const char *what)
{
    for (int coul = 0; coul < 256; ++coul) {
        uint8_t rgb[3] = {0, 0, 0};
        for (std::size_t component = 0; component < 3; ++component) {
            const std::size_t at = static_cast<std::size_t>(coul) * 3 + component;
            if (at < bytes.size())
                rgb[component] = static_cast<uint8_t>(bytes[at] >> 2);
        }
        ASSERT_EQ(pc::dac.colour(static_cast<uint8_t>(coul)), (pc::Rgb{rgb[0], rgb[1], rgb[2]}))
            << what << ", register " << coul;
    }
}

// A PCX file shorter than its colour table: the seek to 768 bytes before
// its end fails and leaves the file at its start, as under DOS, so the
// table is read from there: the header's bytes, then the pixels', then
// black for what the file does not hold. Never what an earlier load left.
TEST_F(Loaders, PcxShorterThanItsColourTableReadsItFromTheStart)
{
    const std::string full = folder.write("full.pcx", pcx_file({0x01}, repeat(768, 0xFF)));
    const Bytes header_and_pixel = counting_from_0x80(128) + Bytes{0x01};
    const Bytes header_only = counting_from_0x80(100);
    const std::string short_file = folder.write("short.pcx", header_and_pixel);
    const std::string tiny_file = folder.write("tiny.pcx", header_only);

    ASSERT_EQ(loadpcx(full.c_str(), 1, target.data()), 1);
    ASSERT_EQ(loadpcx(short_file.c_str(), 1, target.data()), 1);
    expect_registers_from(header_and_pixel, "header and one pixel");
    EXPECT_EQ(at(0), 0x01);

    ASSERT_EQ(loadpcx(full.c_str(), 1, target.data()), 1);
    std::fill(target.begin(), target.end(), static_cast<char>(untouched));
    ASSERT_EQ(loadpcx(tiny_file.c_str(), 64000, target.data()), 1);
    expect_registers_from(header_only, "shorter than its header");
    EXPECT_EQ(untouched_count(), target.size()); // no pixels: the file ends before 128
}

// A BMP file too short for its colour table: what it lacks loads as 0,
// never what an earlier load left behind.
TEST_F(Loaders, BmpColourTableMissingFromTheFileLoadsAsBlack)
{
    const std::string full = folder.write("full.bmp", bmp_file({}, repeat(1024, 0xFF)));
    const std::string short_file = folder.write("short.bmp", repeat(54, 0) + repeat(8, 0xFF));

    ASSERT_EQ(loadbmp(full.c_str(), 320, 0, target.data()), 1);
    ASSERT_EQ(loadbmp(short_file.c_str(), 320, 0, target.data()), 1);
    EXPECT_EQ(pc::dac.colour(0), (pc::Rgb{63, 63, 63}));
    EXPECT_EQ(pc::dac.colour(1), (pc::Rgb{63, 63, 63}));
    for (int coul = 2; coul < 256; ++coul)
        ASSERT_EQ(pc::dac.colour(static_cast<uint8_t>(coul)), (pc::Rgb{0, 0, 0})) << "BMP register " << coul;
}

TEST_F(Loaders, MissingFileChangesNothing)
{
    const std::string missing = (folder.path() / "absent.pcx").string();

    EXPECT_EQ(loadpcx(missing.c_str(), 64000, target.data()), 0);
    EXPECT_EQ(loadbmp(missing.c_str(), 320, 200, target.data()), 0);
    EXPECT_EQ(untouched_count(), target.size());
    for (int coul = 0; coul < 256; ++coul)
        ASSERT_EQ(pc::dac.colour(static_cast<uint8_t>(coul)), (pc::Rgb{33, 33, 33})) << "register " << coul;
}

} // namespace
