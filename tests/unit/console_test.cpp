// The BIOS mode switch and DOS key reading, with a scripted screen standing
// in for the window: keystrokes come as a presenter gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <conio.h>
#include <dos.h>

#include "platform/pc/display_memory.h"
#include "platform/pc/video_mode.h"
#include "tests/unit/scripted_screen.h"
#include "vga/vga.h"

namespace {

using pc::character_key;
using pc::extended_key;

// Each test starts in mode 13h with an emptied script, and the teardown fails a test in which the
// scripted screen counted a wait that had no keystroke to give.
class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted_screen::clear();
        setmode(0x13);
        ASSERT_NE(pc::graphics_screen(), nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(scripted_screen::waits_with_nothing(), 0);
        setmode(3);
    }
};

TEST_F(Console, ExtendedKeyGivesZeroThenItsScanCode)
{
    scripted_screen::add(extended_key(0x4D)); // Right
    scripted_screen::add(character_key('a'));
    scripted_screen::add(extended_key(0x86)); // F12

    EXPECT_EQ(getch(), 0);
    // An extended key takes two reads: the 0 announces it and the next call returns the scan code,
    // so a caller that stops at 0 would take 4Dh for the letter 'M'.
    EXPECT_EQ(getch(), 0x4D);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x86);
}

TEST_F(Console, KeysTypedAheadWaitFifteenAtMost)
{
    // 'a' to 't' makes 20 keys, of which 'a' to 'o' are read back.
    for (char letter = 'a'; letter <= 't'; ++letter)
        scripted_screen::add(character_key(static_cast<uint8_t>(letter)));

    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(getch(), 'a' + i);
    // The five that found the buffer full are lost, as on a PC.
    scripted_screen::add(character_key(27));
    // Escape coming straight after 'o' proves that 'p' to 't' do not turn up later and that the
    // drained buffer takes keys again.
    EXPECT_EQ(getch(), 27);
}

TEST_F(Console, ModeSwitchToGraphicsClearsDisplayMemory)
{
    // The mode is already 13h here, so setting the same mode again must clear too, and over all
    // 65536 bytes, not just the 64000 that 320 × 200 pixels show.
    pc::display_memory.fill(0x77);
    setmode(0x13);
    EXPECT_EQ(std::count(pc::display_memory.begin(), pc::display_memory.end(), 0), 65536);
}

TEST_F(Console, UnknownModesAndFunctionsChangeNothing)
{
    pc::display_memory.fill(0x77);
    // 0113h and 0F13h carry 13h in AL under a nonzero AH: a handler that looked at AL alone would
    // switch modes and wipe the 77h fill.
    for (const uint16_t ax : {0x0012, 0x0004, 0x0113, 0x0F13}) {
        REGS regs{};
        regs.x.ax = ax;
        int86(0x10, &regs, &regs);
        EXPECT_EQ(regs.x.ax, ax);
    }
    REGS other{};
    // The value that sets mode 13h through interrupt 10h must do nothing through 21h.
    other.x.ax = 0x0013;
    int86(0x21, &other, &other);

    EXPECT_EQ(std::count(pc::display_memory.begin(), pc::display_memory.end(), 0x77), 65536);
    EXPECT_NE(pc::graphics_screen(), nullptr);
}

TEST_F(Console, ClosingTheWindowEndsTheShowQuietly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the closed window never enters this process's script.
    // The pattern ^$ wants an empty stderr, which the message would spoil if getch returned.
    EXPECT_EXIT(
        {
            scripted_screen::add(std::nullopt);
            getch();
            std::fputs("still running", stderr);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(TextMode, EndsTheGraphicsScreen)
{
    // Going through graphics first makes the null pointer the work of mode 3 and not of the
    // starting state.
    setmode(0x13);
    setmode(3);
    EXPECT_EQ(pc::graphics_screen(), nullptr);
}

TEST(DisplayMemory, EcranIsTheStartOfTheWindowAtA000)
{
    EXPECT_EQ(reinterpret_cast<uint8_t *>(ecran), pc::display_memory.data());
    EXPECT_EQ(static_cast<uint8_t *>(MK_FP(0xA000, 0xFFFF)), pc::display_memory.data() + 0xFFFF);
    // A segment counts 16 bytes: A800h:0010h is A8010h, which lies 8010h past A0000h. 9FFFh:000Fh
    // is 9FFFFh, the last byte below the window.
    EXPECT_EQ(static_cast<uint8_t *>(MK_FP(0xA800, 0x0010)), pc::display_memory.data() + 0x8010);
    EXPECT_EQ(MK_FP(0xB800, 0), nullptr);
    EXPECT_EQ(MK_FP(0x9FFF, 0x000F), nullptr);
}

} // namespace
