/*
 * Supplies the product's defaults. A canvas counts as on screen when it is showing, addresses go
 * to BrowserLauncher, repaints pass unwatched, and time comes from JUCE's high-resolution
 * millisecond counter. standard() returns a single function-local static that every canvas without
 * its own environment shares.
 */
#include "editor/OruCanvasEnvironment.h"

#include "update/BrowserLauncher.h"

namespace veranto
{
bool OruCanvasEnvironment::isOnScreen (const juce::Component& canvas) const { return canvas.isShowing(); }

void OruCanvasEnvironment::openInBrowser (const juce::String& address) { BrowserLauncher::open (address); }

void OruCanvasEnvironment::aboutToRepaint (juce::Component&, juce::Rectangle<int>) {}

double OruCanvasEnvironment::nowMs() const { return juce::Time::getMillisecondCounterHiRes(); }

OruCanvasEnvironment& OruCanvasEnvironment::standard()
{
    static OruCanvasEnvironment environment;
    return environment;
}
} // namespace veranto
