// The graphics screen in a window of its own on X11, through xcb: full
// screen on the monitor under the pointer, the picture scaled by the
// server, keys through xkbcommon, and a key wait that sleeps in ppoll on the
// connection.
#ifndef PLATFORM_X11_PRESENTER_H
#define PLATFORM_X11_PRESENTER_H

#include <memory>
#include <string>
#include <vector>

#include "platform/pc/presenter.h"
#include "platform/posix/signal_wait.h"
#include "platform/x11/broken_pipe.h"
#include "platform/x11/connection.h"
#include "platform/x11/drawing.h"
#include "platform/x11/keys.h"
#include "platform/x11/window.h"

namespace x11 {

class Presenter final : public pc::Presenter {
public:
    // The window, or nothing with the reason in `error` when there is no
    // X display to put it on, or one that refuses it.
    static std::unique_ptr<Presenter> open(std::string &error);

    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override;
    bool wait_readable(int fd) override;

private:
    Presenter(std::unique_ptr<Connection> connection, bool monitors, const Visual &visual);

    // False when the event ends the show. Without `keys`, key presses are
    // kept for the next key wait.
    bool handle(const xcb_generic_event_t &event, pc::KeyBuffer *keys);
    void draw();
    // What the server had to say, handled, and every request sent; false
    // when it ends the show.
    bool read_events(pc::KeyBuffer *keys);
    // Blocks until the server has something to say, or `fd` (not -1) has
    // something to read, or a signal comes; true when `fd` can be read.
    // Only right after read_events, which leaves nothing to send or read.
    bool sleep(int fd);

    // The show's ending signals are the PC's (posix::end_requested); a
    // connection that breaks raises a SIGPIPE that must not end it.
    posix::SignalWait signals_{};
    BrokenPipe broken_pipe_;
    // Gone in the reverse order: keys and drawing, the window, then the
    // connection they were made on.
    std::unique_ptr<Connection> connection_;
    Window window_;
    std::unique_ptr<Drawing> drawing_;
    std::unique_ptr<Keys> keys_;
    // Key presses that came while a picture was read, for the next wait.
    std::vector<xcb_key_press_event_t> early_presses_;
    uint8_t randr_first_event_ = 0;
    bool redraw_ = true;
};

} // namespace x11

#endif
