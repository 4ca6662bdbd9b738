#pragma once

// The canvas's test seam: what tests and the snapshot tool need to drive a panel without a
// window (timer ticks, meter readings, the browser, on-screen state, repaints) and to look inside
// it. Compiled only into them.

#include "editor/OruCanvas.h"

#include <functional>

namespace veranto
{
struct OruCanvas::Probe
{
    static void tick (OruCanvas& c) { c.timerCallback(); }

    static void useMeters (OruCanvas& c, const MeterSource& meters) { c.meters = &meters; }
    static void countAsOnScreen (OruCanvas& c, std::function<bool()> onScreen) { c.isOnScreen = std::move (onScreen); }
    static void openWith (OruCanvas& c, std::function<void (const juce::String&)> open)
    {
        c.openInBrowser = std::move (open);
    }
    static void watchRepaints (OruCanvas& c, std::function<void (juce::Component&, juce::Rectangle<int>)> watch)
    {
        c.onRepaintRequested = std::move (watch);
    }

    static int timerInterval (const OruCanvas& c) { return c.getTimerInterval(); }

    static void showBack (OruCanvas& c, bool back) { c.setShowingBack (back); }
    static bool showsBack (const OruCanvas& c) { return c.showingBack; }

    static const OruValveGlow& glow (const OruCanvas& c) { return c.glow; }
    static const OruGlowBackdrop& logoBackdrop (const OruCanvas& c) { return c.logoBackdrop; }
    static OruPanelControls& controls (OruCanvas& c) { return c.controls; }
    static OruUpdateLink& updateLink (OruCanvas& c) { return c.updateLink; }
    static OruFocusRing& focusRing (OruCanvas& c) { return c.focusRing; }

    static OruBypassLed& bypassLed (OruCanvas& c) { return c.bypassLed; }
    static OruLedMeter& inputMeter (OruCanvas& c) { return c.inputLedMeter; }
    static OruLedMeter& outputMeter (OruCanvas& c) { return c.outputLedMeter; }
    static OruGrMeter& grMeter (OruCanvas& c) { return c.grMeter; }
};
} // namespace veranto
