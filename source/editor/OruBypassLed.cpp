#include "editor/OruBypassLed.h"

#include "editor/DrawLed.h"
#include "editor/LedFade.h"
#include "editor/PanelGeometry.h"

namespace veranto
{
namespace
{
constexpr float fallPerCall = 0.3703704f; // a little over a third: red to green in three calls
} // namespace

bool OruBypassLed::updateFade()
{
    return LedFade::step (glow, bypassed ? 1.0f : 0.0f, fallPerCall);
}

void OruBypassLed::paint (juce::Graphics& g)
{
    drawLed (g, getLocalBounds().toFloat().getCentre(), PanelGeometry::bypassLedDiameter, LedColours::bypass, glow);
}
} // namespace veranto
