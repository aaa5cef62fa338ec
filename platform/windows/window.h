// The show's window and its place: full screen, borderless, on the monitor
// that holds the pointer; Alt+Enter makes it a 640 × 480 window with a
// title bar (at the monitor's scale: the program is aware of each
// monitor's DPI, per its manifest) and back. No pointer over it.
#ifndef PLATFORM_WINDOWS_WINDOW_H
#define PLATFORM_WINDOWS_WINDOW_H

#include <string>
#include <windows.h>

namespace windows {

// The title that the show's windows carry.
inline constexpr const wchar_t *title = L"diaporama";

// A window class registered once for the process, its messages going to
// `procedure`; its name, or null where Windows refused it.
const wchar_t *window_class(const wchar_t *name, WNDPROC procedure);

// A length at 96 DPI, at the scale of the window's monitor.
int scaled(HWND window, int length);

class Window {
public:
    // Of class `class_name`, full screen, shown; `data` is given back by
    // GetWindowLongPtr(GWLP_USERDATA) from its first message on. Null with
    // the reason in `error` where Windows refused it.
    static HWND open(const wchar_t *class_name, void *data, std::string &error);

    // Full screen ↔ the window with its title bar, centred on its monitor.
    static void switch_full_screen(HWND window);

    // A window with its title bar, `width` × `height` pixels inside its
    // frame, centred on its monitor.
    static void place_windowed(HWND window, int width, int height);
};

} // namespace windows

#endif
