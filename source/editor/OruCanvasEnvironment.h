#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
/** What the panel takes from the world around it, given to the canvas by whoever builds it:
    whether it counts as on screen (only then does its animation read the meters and move), how a
    download address reaches the browser, who hears of what the animation repaints, and the clock
    the lamps fade by. The defaults are the product's; a tool or a test that drives the panel
    without a window passes one of its own.
*/
class OruCanvasEnvironment
{
public:
    virtual ~OruCanvasEnvironment() = default;

    virtual bool isOnScreen (const juce::Component& canvas) const;

    // Called only with an address that passed the download rule.
    virtual void openInBrowser (const juce::String& address);

    // Each area a frame of the animation repaints, just before it is repainted: the panel repaints
    // only what looks different, and this is where that can be watched.
    virtual void aboutToRepaint (juce::Component& component, juce::Rectangle<int> area);

    // The time the lamps fade by, in milliseconds.
    virtual double nowMs() const;

    // The product's environment, for every canvas that is given no other.
    static OruCanvasEnvironment& standard();
};
} // namespace veranto
