// The floor of the Windows program's first picture: the least a Win32
// program does to show the picture full screen. It reads a packed DIB (its
// BITMAPINFOHEADER, 256 colours, the 320 x 200 pixels top row first: no
// decoding), opens a borderless window over the primary monitor and, at each
// paint, puts the picture into the largest 4:3 area with one StretchDIBits
// (nearest neighbour), black around it; any key ends it.
//
//   windows_floor PICTURE.DIB
#include <cstdio>
#include <vector>
#include <windows.h>

namespace {

std::vector<unsigned char> picture;

const BITMAPINFO *info() { return reinterpret_cast<const BITMAPINFO *>(picture.data()); }
const unsigned char *pixels() { return picture.data() + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD); }

void paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    int width = client.right, height = client.bottom, x = 0, y = 0;
    if (width * 3 >= height * 4) {
        x = (width - height * 4 / 3) / 2;
        width = height * 4 / 3;
    } else {
        y = (height - width * 3 / 4) / 2;
        height = width * 3 / 4;
    }
    PatBlt(target, 0, 0, x, client.bottom, BLACKNESS);
    PatBlt(target, x + width, 0, client.right - x - width, client.bottom, BLACKNESS);
    PatBlt(target, x, 0, width, y, BLACKNESS);
    PatBlt(target, x, y + height, width, client.bottom - y - height, BLACKNESS);
    SetStretchBltMode(target, COLORONCOLOR);
    StretchDIBits(target, x, y, width, height, 0, 0, 320, 200, pixels(), info(), DIB_RGB_COLORS, SRCCOPY);
    EndPaint(window, &paint);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_KEYDOWN:
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

int main(int argc, char **argv)
{
    FILE *file = argc > 1 ? std::fopen(argv[1], "rb") : nullptr;
    if (file == nullptr)
        return 1;
    picture.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 320 * 200);
    const bool whole = std::fread(picture.data(), 1, picture.size(), file) == picture.size();
    std::fclose(file);
    if (!whole)
        return 1;
    WNDCLASSW kind{};
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"floor";
    RegisterClassW(&kind);
    CreateWindowExW(0, L"floor", L"floor", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, kind.hInstance, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
