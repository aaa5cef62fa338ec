// The graphics screen in the terminal that the show was started from, where
// there is no graphical display: drawn with libchafa, redrawn when the
// terminal changes size, keys read from it raw.
#ifndef PLATFORM_TERMINAL_SCREEN_H
#define PLATFORM_TERMINAL_SCREEN_H

#include <csignal>
#include <memory>
#include <string>

#include "platform/presenter.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_picture.h"
#include "platform/terminal_session.h"

namespace pc {

// Standard input and output are both a terminal that can show colours.
bool terminal_can_show_pictures();

class TerminalScreen : public Presenter {
public:
    // Nothing when the terminal's modes cannot be set.
    static std::unique_ptr<TerminalScreen> open();
    ~TerminalScreen() override;

    std::optional<Keystroke> wait_keystroke(KeyBuffer &keys) override;

private:
    explicit TerminalScreen(std::unique_ptr<TerminalSession> session);

    void present(bool resized);
    [[nodiscard]] TerminalSize size() const;

    std::unique_ptr<TerminalSession> session_;
    TerminalPicture picture_;
    TerminalKeys keys_;
    std::string shown_; // what the terminal shows now
    sigset_t previous_mask_{};
};

} // namespace pc

#endif
