/*
 * Drives the bypass lamp. Each updateFade call moves glow one step toward 1 (bypassed) or 0,
 * rebuilds the look from it, and reports whether the look changed, so the canvas repaints only on
 * a real change. paint draws the stored look centred in the bounds.
 */
#include "editor/OruBypassLed.h"

#include "common/ExactlyEqual.h"
#include "editor/OruLedFade.h"
#include "editor/OruLedPainter.h"
#include "editor/OruPanelGeometry.h"

#include <utility>

namespace veranto
{
namespace
{
constexpr float fallPerCall = 0.3703704f; // a little over a third: red to green in three calls
} // namespace

OruBypassLed::OruBypassLed()
    : look (OruLedLook::of (OruLedColours::bypass, glow))
{
}

bool OruBypassLed::updateFade()
{
    OruLedFade::step (glow, bypassed ? 1.0f : 0.0f, fallPerCall);
    // std::exchange keeps the previous look for the comparison. Because looks are compared rather
    // than glow values, a step that changes nothing visible asks for no repaint.
    const auto before = std::exchange (look, OruLedLook::of (OruLedColours::bypass, glow));
    return look != before;
}

bool OruBypassLed::isSettled() const noexcept { return exactlyEqual (glow, bypassed ? 1.0f : 0.0f); }

void OruBypassLed::paint (juce::Graphics& g)
{
    OruLedPainter::paint (g, getLocalBounds().toFloat().getCentre(), OruPanelGeometry::bypassLedDiameter, look);
}
} // namespace veranto
