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

/** Keys as typed on a keyboard, to the window with the input focus. */
enum class Key
{
    tab,
    shiftTab,
    up,
    space
};
bool typeKey (Key key);
} // namespace screen
