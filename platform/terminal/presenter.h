// The graphics screen in the terminal that the show was started from, where
// there is no graphical display: drawn with libchafa, redrawn when the
// terminal changes size, keys read from it raw.
#ifndef PLATFORM_TERMINAL_PRESENTER_H
#define PLATFORM_TERMINAL_PRESENTER_H

#include <memory>
#include <string>

#include "platform/pc/presenter.h"
#include "platform/posix/signal_wait.h"
#include "platform/terminal/drawing.h"
#include "platform/terminal/session.h"
#include "platform/tty_keys/key_decoder.h"

namespace terminal {

class Presenter final : public pc::Presenter {
public:
    // The terminal that the show was started from, where it is the show's
    // to take; nothing with the reason in `error` otherwise.
    static std::unique_ptr<Presenter> open(std::string &error);
    ~Presenter() override;

    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override;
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
    // What the terminal has sent, read and given to the decoder, which
    // puts the keystrokes it makes of it in `keys`; false once the terminal
    // is gone. An error of the terminal ends the show with status 1.
    bool read_keys(pc::KeyBuffer &keys);

    // SIGWINCH redraws; SIGTSTP (from kill or job control: Ctrl-Z is a
    // character here) stops the show with the terminal given back, and
    // SIGCONT takes it again, after a stop of either kind (in the
    // foreground only). The ending signals are the PC's.
    posix::SignalWait signals_;
    std::unique_ptr<Session> session_;
    Drawing drawing_;
    tty_keys::KeyDecoder decoder_;
    std::optional<std::size_t> shown_; // a digest of what the terminal shows now
    bool gone_ = false;                // hung up under the show
};

} // namespace terminal

#endif
