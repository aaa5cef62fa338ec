// The graphics screen in the page's canvas, and its keystrokes from the
// page's key events. The program sleeps at a key wait (Asyncify): the
// browser runs meanwhile, and nothing of the program's runs until a key
// comes or the page is resized.
#ifndef PLATFORM_WEB_PRESENTER_H
#define PLATFORM_WEB_PRESENTER_H

#include <optional>

#include "platform/pc/presenter.h"

namespace web {

class Presenter final : public pc::Presenter {
public:
    // The canvas takes the screen's place, black.
    Presenter();
    // The text screen takes it back, blank, as the mode switch leaves it.
    ~Presenter() override;
    Presenter(const Presenter &) = delete;
    Presenter &operator=(const Presenter &) = delete;

    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override;
    // The pictures are in the page's memory before the show starts: there
    // is never anything to wait for.
    bool wait_readable(int fd) override;

    // The screen as it is now, in the page's screen area. Never inlined
    // into the key wait, whose code the sleep instruments and slows.
    [[gnu::noinline]] void draw() const;
};

} // namespace web

#endif
