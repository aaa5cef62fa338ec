// The graphics screen as a borderless full-screen SDL window.
#ifndef PLATFORM_SDL_PRESENTER_H
#define PLATFORM_SDL_PRESENTER_H

#include <SDL.h>
#include <memory>
#include <string>

#include "platform/presenter.h"
#include "platform/sdl/keys.h"

namespace pc::sdl {

class Presenter final : public pc::Presenter {
public:
    // The window, or nothing with the reason in `error` when there is no
    // graphical display to put it on.
    static std::unique_ptr<Presenter> open(std::string &error);
    ~Presenter() override;

    std::optional<Keystroke> wait_keystroke(KeyBuffer &keys) override;
    bool wait_readable(int fd) override;

private:
    explicit Presenter(SDL_Window *window) : window_(window) {}

    void present();
    void toggle_full_screen();
    // False when the event ends the show.
    bool handle(const SDL_Event &event, KeyBuffer &keys);

    SDL_Window *window_;
    Keyboard keyboard_;
    bool full_screen_ = false;
    bool first_wait_ = true;
};

} // namespace pc::sdl

#endif
