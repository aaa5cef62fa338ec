// The graphics screen in a window of its own on X11, through xcb: full
// screen on the monitor under the pointer, the picture scaled by the
// server, keys through xkbcommon, and a key wait that sleeps in ppoll on the
// connection.
#ifndef PLATFORM_X11_PRESENTER_H
#define PLATFORM_X11_PRESENTER_H

#include <memory>
#include <string>

#include "platform/pc/signal_wait.h"
#include "platform/presenter.h"
#include "platform/x11/connection.h"
#include "platform/x11/drawing.h"
#include "platform/x11/keys.h"
#include "platform/x11/window.h"

namespace pc::x11 {

class Presenter final : public pc::Presenter {
public:
    // The window, or nothing with the reason in `error` when there is no
    // X display to put it on, or one that refuses it.
    static std::unique_ptr<Presenter> open(std::string &error);
    ~Presenter() override;

    std::optional<Keystroke> wait_keystroke(KeyBuffer &keys) override;

private:
    Presenter(std::unique_ptr<Connection> connection, bool monitors);

    // False when the event ends the show.
    bool handle(const xcb_generic_event_t &event, KeyBuffer &keys);
    [[noreturn]] static void connection_lost();

    // SIGTERM and SIGINT end the show as closing the window does; a
    // connection that breaks must not end the process with SIGPIPE.
    SignalWait signals_;
    SignalHandlers broken_pipe_;
    std::unique_ptr<Connection> connection_;
    Window window_;
    std::unique_ptr<Drawing> drawing_;
    std::unique_ptr<Keys> keys_;
    uint8_t randr_first_event_ = 0;
    bool redraw_ = true;
};

} // namespace pc::x11

#endif
