// What SDL_Init is spared while it starts: set only where the user left the
// variable alone, and gone again afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/sdl/startup_environment.h"
#include "tests/unit/temp_folder.h"

namespace {

constexpr const char *compose = "XCOMPOSEFILE";
constexpr const char *bus = "DBUS_SESSION_BUS_ADDRESS";

// Keeps a variable that is unset apart from one set to an empty string, which the cases treat
// differently. The value is copied, because a later setenv or unsetenv may invalidate what getenv
// returned.
std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The reverse of variable(): no value removes the variable, and an empty string sets it to empty.
// The 1 makes setenv replace an existing value.
void assign(const char *name, const std::optional<std::string> &value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// The values before double as the values expected afterwards, so there is no third pair.
struct Case {
    const char *name;
    std::optional<std::string> compose_before, bus_before;
    bool own_compose_table; // ~/.XCompose exists
    std::optional<std::string> compose_during, bus_during;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// Puts back the three variables it touches, since the environment belongs to the whole process and
// later tests would inherit the changes.
class StartupEnvironment : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        for (const char *name : {"HOME", compose, bus})
            saved_.emplace_back(name, variable(name));
        // Must follow the saving above. The fresh folder keeps a .XCompose in the real home from
        // deciding the outcome.
        setenv("HOME", home_.path().c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved_)
            assign(name.c_str(), value);
    }

    TempFolder home_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(StartupEnvironment, SetsOnlyWhatTheUserLeftAloneAndOnlyWhileSdlStarts)
{
    const Case &c = GetParam();
    assign(compose, c.compose_before);
    assign(bus, c.bus_before);
    if (c.own_compose_table)
        (void)home_.write(".XCompose", {'#', '\n'});

    {
        // Needs its name: an unnamed temporary would be destroyed at the end of this line, before
        // the checks. The closing brace ends its life, and the variables must then be back.
        const pc::sdl::StartupEnvironment quick_start;
        EXPECT_EQ(variable(compose), c.compose_during);
        EXPECT_EQ(variable(bus), c.bus_during);
    }
    EXPECT_EQ(variable(compose), c.compose_before);
    EXPECT_EQ(variable(bus), c.bus_before);
}

const std::string empty_table = pc::sdl::StartupEnvironment::empty_compose_table;
const std::string no_bus = pc::sdl::StartupEnvironment::no_session_bus;

// The two variables are decided separately: in the last case the user's own table leaves
// XCOMPOSEFILE unset while the bus address is still replaced.
INSTANTIATE_TEST_SUITE_P(
    Variables, StartupEnvironment,
    ::testing::Values(
        Case{"nothing_set", std::nullopt, std::nullopt, false, empty_table, no_bus},
        Case{"user_settings_win", "/home/me/compose", "unix:path=/run/user/1000/bus", false,
             "/home/me/compose", "unix:path=/run/user/1000/bus"},
        Case{"set_empty_counts_as_set", "", "", false, "", ""},
        Case{"own_compose_table_kept", std::nullopt, std::nullopt, true, std::nullopt, no_bus}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
