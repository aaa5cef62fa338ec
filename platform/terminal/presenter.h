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

private:
    explicit Presenter(std::unique_ptr<Session> session);

    void present(bool resized);
    [[nodiscard]] TerminalSize size() const;

    // SIGTERM, SIGINT (only from kill: Ctrl-C is a character here) and
    // SIGHUP end the show as closing the window does; SIGWINCH redraws.
    SignalWait signals_;
    std::unique_ptr<Session> session_;
    Drawing drawing_;
    KeyDecoder decoder_;
    std::string shown_; // what the terminal shows now
};

} // namespace pc::terminal

#endif
