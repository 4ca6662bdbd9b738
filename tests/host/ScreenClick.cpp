/*
 * Sends real pointer, button and key events through the X server's XTEST extension on Linux and
 * FreeBSD, and looks up mapped top-level windows by title. Each public call opens its own display
 * connection through withDisplay, runs one action on it, then syncs and closes it, so the calls
 * share no state and need no order. On other platforms every call returns false and does nothing.
 */
#include "ScreenClick.h"

#if defined(__linux__) || defined(__FreeBSD__)
# include <X11/Xlib.h>
# include <X11/Xutil.h>
# include <X11/extensions/XTest.h>
# include <X11/keysym.h>

# include <cstring>

namespace
{
// Returns true only when a display opens, XTEST is present and the action succeeds; the && skips
// the action when XTEST is missing.
template <typename Action>
bool withDisplay (Action&& action)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) && action (display);

    // XSync flushes the queued requests and waits until the server has handled them, so a faked
    // event has been processed before the call returns.
    XSync (display, False);
    XCloseDisplay (display);
    return ok;
}
} // namespace

bool screen::movePointerTo (int x, int y)
{
    // A screen number of -1 makes XTEST use the current screen.
    return withDisplay ([=] (Display* d) { return XTestFakeMotionEvent (d, -1, x, y, CurrentTime) != 0; });
}

bool screen::setLeftButton (bool down)
{
    // Button 1 is the left button in X's numbering; the right button below is 3.
    return withDisplay ([=] (Display* d)
                        { return XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime) != 0; });
}

bool screen::setRightButton (bool down)
{
    return withDisplay ([=] (Display* d)
                        { return XTestFakeButtonEvent (d, 3, down ? True : False, CurrentTime) != 0; });
}

namespace
{
// Every event is sent even after an earlier one fails, so a pressed Shift is still released; the
// result is false if the keysym has no keycode or any event fails.
bool typeSymbol (Display* d, KeySym symbol, bool shifted)
{
    const auto code = XKeysymToKeycode (d, symbol);
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    bool ok = code != 0;
    if (shifted)
        ok = XTestFakeKeyEvent (d, shift, True, CurrentTime) != 0 && ok;
    ok = XTestFakeKeyEvent (d, code, True, CurrentTime) != 0 && ok;
    ok = XTestFakeKeyEvent (d, code, False, CurrentTime) != 0 && ok;
    if (shifted)
        ok = XTestFakeKeyEvent (d, shift, False, CurrentTime) != 0 && ok;
    return ok;
}
} // namespace

bool screen::typeKey (Key key)
{
    return withDisplay (
        [=] (Display* d)
        {
            switch (key)
            {
                case Key::tab: return typeSymbol (d, XK_Tab, false);
                case Key::shiftTab: return typeSymbol (d, XK_Tab, true);
                case Key::up: return typeSymbol (d, XK_Up, false);
                case Key::down: return typeSymbol (d, XK_Down, false);
                case Key::space: return typeSymbol (d, XK_space, false);
                case Key::returnKey: return typeSymbol (d, XK_Return, false);
                case Key::escape: return typeSymbol (d, XK_Escape, false);
                case Key::shiftF10: return typeSymbol (d, XK_F10, true);
                case Key::menu: return typeSymbol (d, XK_Menu, false);
            }
            // Reached only for a value outside the enumerators listed.
            return false;
        });
}

bool screen::typeText (const char* text)
{
    return withDisplay (
        [=] (Display* d)
        {
            bool ok = true;
            // The cast through unsigned char keeps bytes above 127 from becoming negative keysyms.
            for (const char* c = text; *c != '\0'; ++c)
                ok = typeSymbol (d, (KeySym) (unsigned char) *c, false) && ok; // Latin-1 keysyms are the characters
            return ok;
        });
}

bool screen::isWindowShowing (const char* title)
{
    // Only the root's direct children are examined, so a window nested under another top-level
    // window is not found.
    bool found = false;
    withDisplay (
        [&] (Display* d)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            // When the tree query fails, found stays false and the call reports no window.
            if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
                return false;

            for (unsigned int i = 0; i < count && ! found; ++i)
            {
                // The name in whatever encoding it was given (JUCE gives UTF-8, which XFetchName refuses).
                XWindowAttributes attributes {};
                XTextProperty name {};
                if (XGetWindowAttributes (d, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                    && XGetWMName (d, children[i], &name) != 0 && name.value != nullptr)
                {
                    // A match needs the same length and the same bytes, so a name that only starts
                    // with the title does not count.
                    found = name.nitems == std::strlen (title) && std::memcmp (name.value, title, name.nitems) == 0;
                    XFree (name.value);
                }
            }
            if (children != nullptr)
                XFree (children);
            return true;
        });
    return found;
}

#else

bool screen::movePointerTo (int, int) { return false; }
bool screen::setLeftButton (bool) { return false; }
bool screen::setRightButton (bool) { return false; }
bool screen::typeKey (Key) { return false; }
bool screen::typeText (const char*) { return false; }
bool screen::isWindowShowing (const char*) { return false; }

#endif
