#pragma once

#include <cstdint>
#include <vector>

// The pixels a window shows, read back through GDI. Kept apart from the tests: windows.h's
// macros and names clash with JUCE's.
namespace window_pixels
{
struct Capture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows top to bottom
};

/** The client area of a top-level window, its child windows included, as it was last painted
    (pending paints are run first). Empty when the handle is not a window or GDI fails. */
Capture captureClientArea (void* windowHandle);
} // namespace window_pixels
