// The graphics screen in a window of its own on Windows, its keystrokes
// from the window's key messages. The key wait sleeps until a message comes
// or the end is asked for.
#ifndef PLATFORM_WINDOWS_PRESENTER_H
#define PLATFORM_WINDOWS_PRESENTER_H

#include <memory>
#include <optional>
#include <string>
#include <windows.h>

#include "platform/pc/presenter.h"
#include "platform/win32/ending.h"
#include "platform/windows/drawing.h"
#include "platform/windows/keys.h"

namespace windows {

class Presenter final : public pc::Presenter {
public:
    // The window, full screen, black; null with the reason in `error`.
    static std::unique_ptr<Presenter> open(std::string &error);

    Presenter(const Presenter &) = delete;
    Presenter &operator=(const Presenter &) = delete;
    // The window goes.
    ~Presenter() override;

    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override;
    // Files on Windows are read at once: nothing to wait for.
    bool wait_readable(int fd) override;

private:
    Presenter() = default;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // The window's messages until none is left, keys into `keys`.
    void take_messages(pc::KeyBuffer &keys);
    // The screen as it is now, at the window's size.
    void draw();

    HWND window_ = nullptr;
    win32::GraphicsShown shown_;
    Drawing drawing_;
    Keys keys_;
    pc::KeyBuffer *buffer_ = nullptr;
    bool closed_ = false;
};

} // namespace windows

#endif
