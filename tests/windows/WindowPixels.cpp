#include "WindowPixels.h"

#include <windows.h>

namespace window_pixels
{
Capture captureClientArea (void* windowHandle)
{
    const auto window = static_cast<HWND> (windowHandle);
    RECT client {};
    if (! IsWindow (window) || ! GetClientRect (window, &client) || client.right <= 0 || client.bottom <= 0)
        return {};

    // Paints that are due (the plug-in's child windows' too) run now, without asking for new ones:
    // what is read is what the windows drew by themselves.
    RedrawWindow (window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    Capture capture;
    capture.width = client.right;
    capture.height = client.bottom;

    // A top-down 32-bit DIB, so that the bits come out as 0x00RRGGBB rows in reading order.
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    // The window's own DC as the source: the child windows draw on the same surface, and reading
    // it does not depend on what else is on the screen.
    const HDC source = GetDC (window);
    const HDC memory = CreateCompatibleDC (source);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection (source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory != nullptr && bitmap != nullptr && bits != nullptr)
    {
        const HGDIOBJ previous = SelectObject (memory, bitmap);
        copied = BitBlt (memory, 0, 0, capture.width, capture.height, source, 0, 0, SRCCOPY) != FALSE;
        GdiFlush();
        if (copied)
        {
            const auto* first = static_cast<const std::uint32_t*> (bits);
            capture.pixels.assign (first, first + (size_t) capture.width * (size_t) capture.height);
            for (auto& pixel : capture.pixels)
                pixel &= 0x00ffffffu;
        }
        SelectObject (memory, previous);
    }
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    if (memory != nullptr)
        DeleteDC (memory);
    ReleaseDC (window, source);

    return copied ? capture : Capture {};
}
} // namespace window_pixels
