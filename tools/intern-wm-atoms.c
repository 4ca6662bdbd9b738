/* Creates the window-manager atoms that JUCE looks up without creating them: a bare Xvfb has no
   window manager, and JUCE's first window would otherwise fail with an X "BadAtom" error.
   Run by tools/xvfb-run-with-wm.sh against the new display (Xvfb with -noreset keeps them). */
#include <X11/Xlib.h>
#include <stdio.h>

int main (void)
{
    static char* names[] = {
        "WM_PROTOCOLS",
        "WM_DELETE_WINDOW",
        "WM_TAKE_FOCUS",
        "WM_STATE",
        "WM_CHANGE_STATE",
        "_NET_WM_PING",
        "_NET_WM_STATE",
        "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_MAXIMIZED_HORZ",
        "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_TOOLTIP",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_NAME",
        "_NET_WM_ICON",
        "_NET_WM_PID",
        "_NET_WM_USER_TIME",
        "_NET_FRAME_EXTENTS",
        "_NET_ACTIVE_WINDOW",
        "_NET_SUPPORTED",
        "_MOTIF_WM_HINTS",
        "_XEMBED",
        "_XEMBED_INFO",
        "UTF8_STRING",
        "XdndAware",
        "XdndEnter",
        "XdndLeave",
        "XdndPosition",
        "XdndStatus",
        "XdndDrop",
        "XdndFinished",
        "XdndSelection",
        "XdndTypeList",
        "XdndActionList",
        "XdndActionDescription",
        "XdndActionCopy",
        "XdndActionPrivate",
        "CLIPBOARD",
        "TARGETS",
        "JXSelectionWindowProperty",
    };
    const int count = (int) (sizeof (names) / sizeof (names[0]));
    Display* display = XOpenDisplay (NULL);
    Atom atoms[sizeof (names) / sizeof (names[0])];

    if (display == NULL)
    {
        fprintf (stderr, "intern-wm-atoms: cannot open the display\n");
        return 1;
    }

    XInternAtoms (display, names, count, False, atoms);
    XSync (display, False);
    XCloseDisplay (display);
    return 0;
}
