#include "ScreenClick.h"

#if defined(__linux__) || defined(__FreeBSD__)
 #include <X11/Xlib.h>
 #include <X11/extensions/XTest.h>

namespace
{
template <typename Action>
bool withDisplay (Action&& action)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) && action (display);

    XSync (display, False);
    XCloseDisplay (display);
    return ok;
}
} // namespace

bool screen::movePointerTo (int x, int y)
{
    return withDisplay ([=] (Display* d) { return XTestFakeMotionEvent (d, -1, x, y, CurrentTime) != 0; });
}

bool screen::setLeftButton (bool down)
{
    return withDisplay ([=] (Display* d) { return XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime) != 0; });
}

#else

bool screen::movePointerTo (int, int) { return false; }
bool screen::setLeftButton (bool) { return false; }

#endif
