#include "ScreenClick.h"

#if defined(__linux__) || defined(__FreeBSD__)
 #include <X11/Xlib.h>
 #include <X11/extensions/XTest.h>
 #include <X11/keysym.h>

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

bool screen::typeKey (Key key)
{
    return withDisplay ([=] (Display* d)
    {
        const KeySym symbol = key == Key::up ? XK_Up : key == Key::space ? XK_space : XK_Tab;
        const auto code = XKeysymToKeycode (d, symbol);
        const auto shift = XKeysymToKeycode (d, XK_Shift_L);
        const bool shifted = key == Key::shiftTab;
        bool ok = code != 0;
        if (shifted)
            ok = XTestFakeKeyEvent (d, shift, True, CurrentTime) != 0 && ok;
        ok = XTestFakeKeyEvent (d, code, True, CurrentTime) != 0 && ok;
        ok = XTestFakeKeyEvent (d, code, False, CurrentTime) != 0 && ok;
        if (shifted)
            ok = XTestFakeKeyEvent (d, shift, False, CurrentTime) != 0 && ok;
        return ok;
    });
}

#else

bool screen::movePointerTo (int, int) { return false; }
bool screen::setLeftButton (bool) { return false; }
bool screen::typeKey (Key) { return false; }

#endif
