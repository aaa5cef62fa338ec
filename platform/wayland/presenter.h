// The graphics screen as a Wayland window of its own: xdg-shell, pixels in
// shared memory, keys through xkbcommon; no toolkit, no OpenGL.
#ifndef PLATFORM_WAYLAND_PRESENTER_H
#define PLATFORM_WAYLAND_PRESENTER_H

#include <memory>
#include <string>

#include "platform/pc/presenter.h"
#include "platform/posix/signal_wait.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/window.h"

namespace wayland {

class Presenter final : public pc::Presenter {
public:
    // The window, or nothing with the reason in `error` where no compositor
    // answers at WAYLAND_DISPLAY or it lacks what the window needs.
    static std::unique_ptr<Presenter> open(std::string &error);
    ~Presenter() override;

    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override;

    // While a picture file is opened or read: waits until `fd` can be read
    // (or its writer went), the window answering the compositor as it
    // waits, with the screen as it was shown. False when the user ended the
    // show meanwhile. Keystrokes typed meanwhile wait for wait_keystroke.
    bool wait_readable(int fd) override;

private:
    explicit Presenter(std::unique_ptr<Connection> connection);

    // Blocks until the compositor says something, a held key repeats, a
    // signal comes or `fd` (if any) can be read, then handles what the
    // compositor said; whether `fd` can be read. A connection lost ends
    // the show with status 1 and one line on standard error (pc::fail_show).
    bool wait_for_events(int fd = -1);
    [[nodiscard]] bool ended() const;
    [[noreturn]] void connection_lost();

    // The show's ending signals are the PC's (posix::end_requested): they end
    // the show as closing the window does.
    posix::SignalWait signals_{};
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Window> window_;
};

} // namespace wayland

#endif
