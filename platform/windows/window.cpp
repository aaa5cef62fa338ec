/*
 * Registers window classes and moves a window between two forms: a bare popup over a whole
 * monitor, and a framed window centred in the work area. The style itself records which form is in
 * use, so no separate flag can disagree with it. Sizes are given for 96 DPI and scaled by the
 * window's own DPI.
 */
#include "platform/windows/window.h"

namespace windows {

namespace {

constexpr DWORD full_screen_style = WS_POPUP;
constexpr DWORD windowed_style = WS_OVERLAPPEDWINDOW;
constexpr int windowed_width = 640;
constexpr int windowed_height = 480;
constexpr int standard_dpi = 96;

MONITORINFO monitor_of(HMONITOR monitor)
{
    // Windows needs the size filled in to accept the structure; if the call fails, the rectangles
    // stay empty.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info;
}

// The window's style changed, as visible as it was.
void restyle(HWND window, DWORD style)
{
    // Setting the style replaces all its bits, so the visible one is carried over. The new frame
    // only takes effect with the SWP_FRAMECHANGED that both callers pass next.
    SetWindowLongPtrW(window, GWL_STYLE, style | (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE));
}

void place_full_screen(HWND window)
{
    // The whole monitor, taskbar included, unlike the work area used for the windowed form.
    const RECT area = monitor_of(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).rcMonitor;
    restyle(window, full_screen_style);
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

} // namespace

int scaled(HWND window, int length)
{
    // At 144 DPI, 640 becomes 640 × 144 / 96 = 960.
    return MulDiv(length, static_cast<int>(GetDpiForWindow(window)), standard_dpi);
}

const wchar_t *window_class(const wchar_t *name, WNDPROC procedure)
{
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = name;
    // No cursor of the class's: none over the window.
    kind.hbrBackground = nullptr;
    kind.hIcon = LoadIconW(kind.hInstance, MAKEINTRESOURCEW(1));
    // A class registered by an earlier call counts as success, so a window can be opened again.
    if (RegisterClassExW(&kind) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return name;
}

HWND Window::open(const wchar_t *class_name, void *data, std::string &error)
{
    POINT pointer{};
    GetCursorPos(&pointer);
    // Full screen opens on the monitor where the pointer is.
    const RECT area = monitor_of(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY)).rcMonitor;
    HWND window =
        CreateWindowExW(0, class_name, title, full_screen_style, area.left, area.top, area.right - area.left,
                        area.bottom - area.top, nullptr, nullptr, GetModuleHandleW(nullptr), data);
    if (window == nullptr) {
        error = "Windows n'ouvre pas la fenetre (erreur " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return window;
}

void Window::place_windowed(HWND window, int width, int height)
{
    // Width and height are those of the client area; the adjustment adds the frame around them,
    // often making left and top negative, hence the differences below.
    RECT frame{0, 0, width, height};
    AdjustWindowRectExForDpi(&frame, windowed_style, FALSE, 0, GetDpiForWindow(window));
    const RECT work = monitor_of(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).rcWork;
    const int frame_width = frame.right - frame.left;
    const int frame_height = frame.bottom - frame.top;
    restyle(window, windowed_style);
    // In a work area 1920 wide starting at 0, a frame of 976 is placed at (1920 - 976) / 2 = 472.
    SetWindowPos(window, HWND_TOP, work.left + (work.right - work.left - frame_width) / 2,
                 work.top + (work.bottom - work.top - frame_height) / 2, frame_width, frame_height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void Window::switch_full_screen(HWND window)
{
    // Only the windowed style has a caption.
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) != 0)
        place_full_screen(window);
    else
        place_windowed(window, scaled(window, windowed_width), scaled(window, windowed_height));
}

} // namespace windows
