/*
 * Runs the graphics window on the caller's thread: nothing is handled unless the show waits. Each
 * key wait draws the screen, then takes messages, looks for an end, looks for a keystroke and
 * sleeps, in a loop. The window procedure finds its object through the window's user data and
 * leaves its results in the closed flag and in the key buffer lent to it while messages are taken.
 */
#include "platform/windows/presenter.h"

#include <bit>

#include "platform/pc/frame.h"
#include "platform/pc/show_end.h"
#include "platform/windows/window.h"

namespace windows {

namespace {

// The state as of the last message taken from the queue, not the key's state at this instant, so
// it matches the key message being handled.
bool held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

KeyDown key_down(const MSG &message)
{
    const auto key = message.wParam;
    KeyDown down;
    // An lParam of 0x001C0001 gives 0x1C. Bit 24, the extended-key flag, is cut off, so the
    // keypad's Enter and the main one have the same code.
    down.scan_code = static_cast<uint8_t>((message.lParam >> 16) & 0xFF);
    down.keypad_text = (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == VK_DECIMAL;
    down.f4 = key == VK_F4;
    down.shifts = {held(VK_SHIFT), held(VK_CONTROL), held(VK_MENU)};
    return down;
}

} // namespace

std::unique_ptr<Presenter> Presenter::open(std::string &error)
{
    const wchar_t *kind = window_class(L"diaporama", procedure);
    if (kind == nullptr) {
        error = "Windows n'enregistre pas la classe de fenetre (erreur " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    std::unique_ptr<Presenter> presenter(new Presenter);
    // The window's first messages reach the object while this call runs, when window_ is still
    // null; handle therefore uses the window it is passed.
    presenter->window_ = Window::open(kind, presenter.get(), error);
    if (presenter->window_ == nullptr)
        return nullptr;
    presenter->draw();
    return presenter;
}

Presenter::~Presenter()
{
    if (window_ != nullptr) {
        // Detached first, so that the messages of the destruction go to Windows' default handling
        // and not to an object on its way out.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK Presenter::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto *creation = std::bit_cast<const CREATESTRUCTW *>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto *presenter = std::bit_cast<Presenter *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (presenter == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
    return presenter->handle(window, message, wparam, lparam);
}

LRESULT Presenter::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        // BeginPaint marks the window as painted even where there is no drawing to put; without it
        // WM_PAINT would come again and again.
        PAINTSTRUCT paint;
        HDC target = BeginPaint(window, &paint);
        drawing_.put(target);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the drawing covers the whole window
    case WM_SIZE:
        // The size message sent during creation comes before window_ is set; open draws once it
        // is.
        if (window_ != nullptr)
            draw();
        return 0;
    case WM_SETCURSOR:
        // Hidden over the picture only: on the frame of the windowed form the default handling
        // shows the sizing arrows.
        if (LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        const auto *suggested = std::bit_cast<const RECT *>(lparam);
        // Only the windowed form, the one with a caption, takes the suggested place; full screen
        // keeps covering its monitor.
        if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) != 0)
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CHAR:
        if (buffer_ != nullptr)
            keys_.character(static_cast<char16_t>(wparam), *buffer_);
        return 0;
    // Answered here because the default handling looks for a menu letter and beeps when it finds
    // none.
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        return 0;
    case WM_SYSCOMMAND:
        // Alt alone or F10 would open a menu that the window does not have.
        if ((wparam & 0xFFF0) == SC_KEYMENU)
            return 0;
        break;
    case WM_CLOSE:
        // Only noted: the window stays until the presenter is destroyed, and the key wait returns
        // nothing once it sees the flag.
        closed_ = true;
        return 0;
    case WM_ENDSESSION:
        // The session may end as soon as this returns.
        if (wparam != 0)
            pc::end_show();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Presenter::take_messages(pc::KeyBuffer &keys)
{
    buffer_ = &keys;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            // A key that is its keystrokes already makes no text.
            switch (press(key_down(message), keys)) {
            case Press::keystrokes:
                continue;
            case Press::full_screen:
                Window::switch_full_screen(window_);
                continue;
            case Press::text:
                // Posts WM_CHAR to this same queue, so the loop takes the text while buffer_ is
                // still set.
                TranslateMessage(&message);
                break;
            case Press::system:
                // Dispatched untranslated: the default handling turns Alt+F4 into WM_CLOSE.
                break;
            }
        }
        DispatchMessageW(&message);
    }
    buffer_ = nullptr;
}

void Presenter::draw()
{
    RECT client{};
    GetClientRect(window_, &client);
    const pc::Frame frame;
    if (drawing_.draw(frame, client.right, client.bottom)) {
        HDC target = GetDC(window_);
        drawing_.put(target);
        ReleaseDC(window_, target);
    }
}

std::optional<pc::Keystroke> Presenter::wait_keystroke(pc::KeyBuffer &keys)
{
    draw();
    // The picture has just been put on the window, so a pending WM_PAINT would only copy it again.
    ValidateRect(window_, nullptr);
    for (;;) {
        take_messages(keys);
        // Looked at before the buffer: a close wins over keystrokes still waiting there.
        if (closed_ || win32::end_requested())
            return std::nullopt;
        if (std::optional<pc::Keystroke> keystroke = keys.pop())
            return keystroke;
        if (!win32::wait_for_messages())
            return std::nullopt;
    }
}

bool Presenter::wait_readable(int /*fd*/)
{
    MSG message;
    // Takes nothing from the queue, but lets messages sent by other threads, such as the session's
    // end, be handled, and shows Windows that the window still responds.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    return !closed_ && !win32::end_requested();
}

} // namespace windows
