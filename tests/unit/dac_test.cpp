// The DAC behind ports 3C8h and 3C9h, reached as the program reaches it.
#include <gtest/gtest.h>

#include <conio.h>

#include "platform/pc/dac.h"
#include "vga/vga.h"

namespace {

// Each component fits in 6 bits and neighbouring registers differ: 100 gives 36, 60, 27 and 101
// gives 37, 3, 26. The triples repeat every 64 registers.
pc::Rgb triple_for(int coul)
{
    return {static_cast<uint8_t>(coul % 64), static_cast<uint8_t>((coul * 7) % 64),
            static_cast<uint8_t>(63 - coul % 64)};
}

TEST(Dac, EachRegisterKeepsExactlyTheTripleWrittenForIt)
{
    for (int coul = 0; coul < 256; ++coul) {
        const pc::Rgb c = triple_for(coul);
        setpal(static_cast<uint8_t>(coul), c.r, c.g, c.b);
    }
    // Reading back only after all 256 writes catches a write that spills into a register set
    // earlier.
    for (int coul = 0; coul < 256; ++coul)
        ASSERT_EQ(pc::dac.colour(static_cast<uint8_t>(coul)), triple_for(coul)) << "register " << coul;

    setpal(100, 1, 2, 3);
    EXPECT_EQ(pc::dac.colour(99), triple_for(99));
    EXPECT_EQ(pc::dac.colour(100), (pc::Rgb{1, 2, 3}));
    EXPECT_EQ(pc::dac.colour(101), triple_for(101));
}

TEST(Dac, DataPortMovesOnAfterBlueAndWrapsAt256)
{
    // Nine values from 254 on fill registers 254, 255 and 0.
    outp(0x3C8, 254);
    for (const uint8_t value : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        outp(0x3C9, value);
    EXPECT_EQ(pc::dac.colour(254), (pc::Rgb{1, 2, 3}));
    EXPECT_EQ(pc::dac.colour(255), (pc::Rgb{4, 5, 6}));
    EXPECT_EQ(pc::dac.colour(0), (pc::Rgb{7, 8, 9}));
}

TEST(Dac, WriteIndexRestartsTheCycle)
{
    setpal(5, 10, 10, 10);
    outp(0x3C8, 5);
    // If the new index did not also restart at red, the 30 below would land in green.
    outp(0x3C9, 20); // red only, then a new index
    outp(0x3C8, 5);
    outp(0x3C9, 30);
    outp(0x3C9, 31);
    outp(0x3C9, 32);
    EXPECT_EQ(pc::dac.colour(5), (pc::Rgb{30, 31, 32}));
}

TEST(Dac, TakesTheLowSixBitsOfEachWrite)
{
    // 40h keeps no low bits and gives 0, FFh gives 63, and 83h (131) gives 3.
    setpal(9, 0x40, 0xFF, 0x83);
    EXPECT_EQ(pc::dac.colour(9), (pc::Rgb{0, 63, 3}));
}

TEST(Dac, OtherPortsReachNothing)
{
    setpal(7, 1, 2, 3);
    outp(0x3C7, 7); // the read index: nothing written
    outp(0x3C6, 0);
    // setpal left the DAC at red of register 8, so 40 belongs there. Had port 3C7h moved the write
    // index, it would have overwritten register 7's red.
    outp(0x3C9, 40);
    EXPECT_EQ(pc::dac.colour(7), (pc::Rgb{1, 2, 3}));
    EXPECT_EQ(pc::dac.colour(8).r, 40);
}

// The scale is 255/63, not a shift by two, which would stop at 252: 31 gives 125.48, shown as 125,
// and 32 gives 129.52, shown as 130.
TEST(Dac, SixBitIntensityShowsRoundedToNearestIn8Bits)
{
    // clang-format off
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 4}, {2, 8}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
    // clang-format on
    for (const auto &[six, eight] : cases)
        EXPECT_EQ(pc::Dac::to_8bit(six), eight) << int{six};

    setpal(3, 63, 32, 1);
    EXPECT_EQ(pc::dac.colour8(3), (pc::Rgb{255, 130, 4}));
}

} // namespace
