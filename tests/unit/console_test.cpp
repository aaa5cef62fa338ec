// The BIOS mode switch and DOS key reading, with SDL's dummy video driver
// standing in for a display: events are pushed as the window would get them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>

#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/video_mode.h"
#include "tests/unit/sdl_events.h"
#include "vga/vga.h"

namespace {

void push(SDL_Event event) { SDL_PushEvent(&event); }

void push_key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { push(key_down(sym, mod)); }

void push_text(const char *utf8) { push(text(utf8)); }

void push(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    push(event);
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setmode(0x13);
        ASSERT_NE(pc::graphics_screen(), nullptr);
    }
    void TearDown() override { setmode(3); }
};

TEST_F(Console, ExtendedKeyGivesZeroThenItsScanCode)
{
    push_key(SDLK_RIGHT);
    push_key(SDLK_a); // a letter's key event: the character comes as text
    push_text("a");
    push_key(SDLK_F12);

    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x4D);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x86);
}

TEST_F(Console, KeysTypedAheadWaitFifteenAtMost)
{
    const char *letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                             "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"};
    for (const char *letter : letters)
        push_text(letter);

    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(getch(), 'a' + i);
    // The five that found the buffer full are lost, as on a PC.
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(getch(), 27);
}

TEST_F(Console, WindowKeysAndEventsAreNoKeystrokes)
{
    push_key(SDLK_RETURN, KMOD_LALT); // full screen ↔ window
    push_key(SDLK_RETURN, KMOD_LALT);
    push_key(SDLK_LSHIFT, KMOD_LSHIFT);
    push_key(SDLK_CAPSLOCK);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    push_key(SDLK_c, KMOD_LCTRL);

    EXPECT_EQ(getch(), 3);
}

TEST_F(Console, ModeSwitchToGraphicsClearsDisplayMemory)
{
    pc::display_memory.fill(0x77);
    setmode(0x13);
    EXPECT_EQ(std::count(pc::display_memory.begin(), pc::display_memory.end(), 0), 65536);
}

TEST_F(Console, UnknownModesAndFunctionsChangeNothing)
{
    pc::display_memory.fill(0x77);
    for (const uint16_t ax : {0x0012, 0x0004, 0x0113, 0x0F13}) {
        REGS regs{};
        regs.x.ax = ax;
        int86(0x10, &regs, &regs);
        EXPECT_EQ(regs.x.ax, ax);
    }
    REGS other{};
    other.x.ax = 0x0013;
    int86(0x21, &other, &other);

    EXPECT_EQ(std::count(pc::display_memory.begin(), pc::display_memory.end(), 0x77), 65536);
    EXPECT_NE(pc::graphics_screen(), nullptr);
}

TEST_F(Console, ClosingTheWindowEndsTheShowQuietly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            push(SDL_QUIT);
            getch();
            std::fputs("still running", stderr);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(TextMode, EndsTheGraphicsScreen)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setmode(0x13);
    setmode(3);
    EXPECT_EQ(pc::graphics_screen(), nullptr);
}

TEST(DisplayMemory, EcranIsTheStartOfTheWindowAtA000)
{
    EXPECT_EQ(reinterpret_cast<uint8_t *>(ecran), pc::display_memory.data());
    EXPECT_EQ(static_cast<uint8_t *>(MK_FP(0xA000, 0xFFFF)), pc::display_memory.data() + 0xFFFF);
    EXPECT_EQ(static_cast<uint8_t *>(MK_FP(0xA800, 0x0010)), pc::display_memory.data() + 0x8010);
    EXPECT_EQ(MK_FP(0xB800, 0), nullptr);
    EXPECT_EQ(MK_FP(0x9FFF, 0x000F), nullptr);
}

} // namespace
