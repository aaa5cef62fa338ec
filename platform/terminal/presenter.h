// The graphics screen in the terminal that the show was started from, where
// there is no graphical display: drawn with libchafa, redrawn when the
// terminal changes size, keys read from it raw.
#ifndef PLATFORM_TERMINAL_PRESENTER_H
#define PLATFORM_TERMINAL_PRESENTER_H

#include <memory>
#include <string>

#include "platform/pc/signal_wait.h"
#include "platform/presenter.h"
#include "platform/terminal/drawing.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/session.h"

namespace pc::terminal {

// Standard input and output are both a terminal that can show colours.
bool can_show_pictures();

class Presenter final : public pc::Presenter {
public:
    // Nothing when the terminal's modes cannot be set.
    static std::unique_ptr<Presenter> open();
    ~Presenter() override;

    std::optional<Keystroke> wait_keystroke(KeyBuffer &keys) override;
    bool wait_readable(int fd) override;

private:
    explicit Presenter(std::unique_ptr<Session> session);

    void present(bool resized);
    [[nodiscard]] TerminalSize size() const;
    // One wait for `descriptors` (the terminal's keys, or a file), with what
    // the signals ask for done after it: redrawn on a change of size, the
    // terminal given back and the show stopped on SIGTSTP, the terminal
    // taken again and redrawn on SIGCONT once the show is in the
    // foreground. ppoll's result; an error other than a signal's ends the
    // show with status 1.
    int wait(std::span<pollfd> descriptors, const timespec *timeout);
    // After SIGCONT: true once the show is its terminal's foreground job
    // again (stopped meanwhile, as a background job that needs it is);
    // false when it is to end instead (asked to, or the terminal gone).
    bool in_the_foreground();

    // SIGWINCH redraws; SIGTSTP (from kill or job control: Ctrl-Z is a
    // character here) stops the show with the terminal given back, and
    // SIGCONT takes it again, after a stop of either kind (in the
    // foreground only). The ending signals are the PC's.
    SignalWait signals_;
    std::unique_ptr<Session> session_;
    Drawing drawing_;
    KeyDecoder decoder_;
    std::optional<std::size_t> shown_; // a digest of what the terminal shows now
    bool gone_ = false;  // hung up under the show
};

} // namespace pc::terminal

#endif
