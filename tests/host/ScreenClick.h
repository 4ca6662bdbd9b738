#pragma once

// Mouse input as a user gives it: real pointer events through the X server's XTEST extension,
// so that whatever window lies under the point (an embedded plug-in editor too) receives them.
// Kept apart from the tests: Xlib's macros clash with JUCE's names.
namespace screen
{
/** Moves the pointer to (x, y) in screen pixels. False when there is no display or no XTEST. */
bool movePointerTo (int x, int y);

/** Presses or releases the left button where the pointer is. */
bool setLeftButton (bool down);

/** Presses or releases the right button where the pointer is. */
bool setRightButton (bool down);

/** Keys as typed on a keyboard, to the window with the input focus. */
enum class Key
{
    tab,
    shiftTab,
    up,
    down,
    space,
    returnKey,
    escape,
    shiftF10,
    menu // the menu key (the application key)
};
bool typeKey (Key key);

/** Types text of characters that need no Shift (digits, lower-case letters, '.', '-', ' '). */
bool typeText (const char* text);

/** Whether a window of the screen's top level with this title is mapped: a popup menu, say. */
bool isWindowShowing (const char* title);
} // namespace screen
