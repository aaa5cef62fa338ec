/*
 * Shows a finished text screen in a window and returns when the reader is done with it. The cells
 * become rows of wide text once, the font then decides the cell size, and the cell size the
 * window's. The state lives on the stack of the function that runs the message loop; the window
 * procedure reaches it through the window's user data, paints from it and sets the flag that ends
 * the loop.
 */
#include "platform/windows/text_window.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/windows/keys.h"
#include "platform/windows/window.h"

namespace windows {

namespace {

constexpr COLORREF text_colour = RGB(0xAA, 0xAA, 0xAA);
// A cell's height at 96 DPI.
constexpr int cell_height = 16;

// Must outlive the window, which keeps a bare pointer to it.
struct TextWindow {
    std::vector<std::wstring> rows;
    HFONT font = nullptr;
    int cell_width = 0;
    int cell_height = 0;
    bool done = false;
};

std::vector<std::wstring> rows_of(const pc::TextCells &cells)
{
    const std::string text = cells.text();
    std::vector<std::wstring> rows;
    std::size_t start = 0;
    // With "a\nb", size 3, the rows start at 0 and 2, and the next start, 4, ends the loop. The
    // equal sign keeps an empty last row: "a\n" gives "a" and "".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string row = text.substr(start, end - start);
        // A row never has more UTF-16 units than UTF-8 bytes, so its byte count is room enough;
        // "é" takes two bytes and one unit, and the rest is cut off below. An empty row converts
        // to length 0.
        std::wstring wide(row.size(), L' ');
        const int length = MultiByteToWideChar(CP_UTF8, 0, row.data(), static_cast<int>(row.size()), wide.data(),
                                               static_cast<int>(wide.size()));
        wide.resize(static_cast<std::size_t>(std::max(length, 0)));
        rows.push_back(wide);
        start = end + 1;
    }
    return rows;
}

void paint(HWND window, const TextWindow &text)
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(target, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const HGDIOBJ previous = SelectObject(target, text.font);
    SetTextColor(target, text_colour);
    SetBkMode(target, TRANSPARENT);
    // Each glyph in its own cell, whatever the font's own advance.
    const std::vector<INT> advances(pc::TextCells::columns, text.cell_width);
    for (std::size_t row = 0; row < text.rows.size(); ++row) {
        const std::wstring &line = text.rows[row];
        // With cells 19 pixels high, row 3 starts at y 57.
        ExtTextOutW(target, 0, static_cast<int>(row) * text.cell_height, 0, nullptr, line.data(),
                    static_cast<UINT>(line.size()), advances.data());
    }
    // The font must be out of the device context before it can be deleted at the end.
    SelectObject(target, previous);
    EndPaint(window, &paint);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *text = std::bit_cast<TextWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        // Windows hands over the pointer given to CreateWindowExW here; until it is stored,
        // messages take the default handling.
        text = static_cast<TextWindow *>(std::bit_cast<const CREATESTRUCTW *>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(text));
    }
    if (text == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT:
        paint(window, *text);
        return 0;
    // Nothing to erase, as painting fills the whole client area; erasing first would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_CHAR:
    case WM_CLOSE:
        // The window is not destroyed here: the loop sees the flag after this message and does it.
        text->done = true;
        return 0;
    case WM_ENDSESSION:
        if (wparam != 0)
            text->done = true;
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// The font at the window's scale, and its cell.
void take_font(HWND window, TextWindow &text)
{
    // A negative height asks for the height of the characters without the internal leading: -16 at
    // 96 DPI, -24 at 144. The cell's height is therefore read back from the font.
    text.font = CreateFontW(-scaled(window, cell_height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                            L"Consolas");
    HDC context = GetDC(window);
    const HGDIOBJ previous = SelectObject(context, text.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SIZE zero{};
    GetTextExtentPoint32W(context, L"0", 1, &zero);
    SelectObject(context, previous);
    ReleaseDC(window, context);
    // In a fixed-pitch font the width of "0" stands for every glyph. At least 1, so that a failed
    // measurement still gives a cell.
    text.cell_width = std::max<int>(1, zero.cx);
    text.cell_height = std::max<int>(1, metrics.tmHeight);
}

} // namespace

void show_text_window(const pc::TextCells &cells)
{
    const wchar_t *kind = window_class(L"diaporama-texte", procedure);
    if (kind == nullptr)
        return;
    TextWindow text;
    text.rows = rows_of(cells);
    HWND window = CreateWindowExW(0, kind, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), &text);
    if (window == nullptr)
        return;
    // The window was created hidden and is first shown by place_windowed, so the font and cell
    // size are there before the first paint.
    take_font(window, text);
    Window::place_windowed(window, text.cell_width * pc::TextCells::columns,
                           text.cell_height * pc::TextCells::rows);
    SetForegroundWindow(window);
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (!text.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            // Thrown away: only the kind of press matters. A key with a code of its own ends the
            // wait here, one that types text does so through WM_CHAR, and a modifier alone does
            // neither.
            pc::KeyBuffer pressed;
            KeyDown down;
            down.scan_code = static_cast<uint8_t>((message.lParam >> 16) & 0xFF);
            if (press(down, pressed) == Press::keystrokes) {
                text.done = true;
                continue;
            }
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window goes before the font and the state that its painting uses.
    DestroyWindow(window);
    DeleteObject(text.font);
}

} // namespace windows
