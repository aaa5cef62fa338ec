// What SDL_Init may leave out on this machine, set in the environment for
// the time SDL starts and taken back afterwards. A variable that the user set
// is never touched.
//
// - XCOMPOSEFILE: Xlib parses the locale's whole Compose table (about 5,700
//   lines for a UTF-8 locale, some 10 ms) while SDL opens the input method.
//   An empty table is given instead, unless the user has a table of their
//   own (XCOMPOSEFILE, or ~/.XCompose). What the show loses: dead keys and
//   the Compose key no longer combine, so a dead key followed by a letter
//   gives the bare letter. Every key still moves the show on as before; only
//   a Compose sequence now counts as its separate keys, and a dead key
//   pressed twice gives nothing.
// - DBUS_SESSION_BUS_ADDRESS: where it is not set there is no session bus,
//   and libdbus would fork and exec dbus-launch to start one, for nothing
//   the show uses (SDL only asks the bus to hold off the screen saver and for
//   an input method). An address that no transport answers makes SDL give up
//   the bus at once, for the whole run.
#ifndef PLATFORM_SDL_STARTUP_ENVIRONMENT_H
#define PLATFORM_SDL_STARTUP_ENVIRONMENT_H

#include <string>
#include <vector>

namespace pc::sdl {

class StartupEnvironment {
public:
    StartupEnvironment();
    StartupEnvironment(const StartupEnvironment &) = delete;
    StartupEnvironment &operator=(const StartupEnvironment &) = delete;
    ~StartupEnvironment();

    static constexpr const char *empty_compose_table = "/dev/null";
    static constexpr const char *no_session_bus = "disabled:";

private:
    void set_if_unset(const char *name, const char *value);

    std::vector<std::string> set_; // the variables to unset again
};

} // namespace pc::sdl

#endif
