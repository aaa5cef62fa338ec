/*
 * Sets environment variables for the lifetime of one object, which remembers the names it set so
 * that its destructor removes those alone.
 */
#include "platform/sdl/startup_environment.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace pc::sdl {

namespace {

// The user's own Compose table, which Xlib reads when XCOMPOSEFILE is not
// set.
bool has_own_compose_table()
{
    const char *home = std::getenv("HOME");
    // Without a home directory there is no path to look up, which counts as having no table.
    if (home == nullptr || *home == '\0')
        return false;
    struct stat status {};
    return stat((std::string(home) + "/.XCompose").c_str(), &status) == 0;
}

} // namespace

StartupEnvironment::StartupEnvironment()
{
    if (!has_own_compose_table())
        set_if_unset("XCOMPOSEFILE", empty_compose_table);
    set_if_unset("DBUS_SESSION_BUS_ADDRESS", no_session_bus);
}

StartupEnvironment::~StartupEnvironment()
{
    for (const std::string &name : set_)
        unsetenv(name.c_str());
}

void StartupEnvironment::set_if_unset(const char *name, const char *value)
{
    // A variable set to an empty string still counts as set.
    if (std::getenv(name) != nullptr)
        return;
    setenv(name, value, 1);
    set_.emplace_back(name);
}

} // namespace pc::sdl
