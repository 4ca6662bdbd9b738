#include "editor/OruBypassLed.h"

#include "common/ExactlyEqual.h"
#include "editor/DrawLed.h"
#include "editor/LedFade.h"
#include "editor/PanelGeometry.h"

#include <utility>

namespace veranto
{
namespace
{
constexpr float fallPerCall = 0.3703704f; // a little over a third: red to green in three calls
} // namespace

OruBypassLed::OruBypassLed()
    : look (LedLook::of (LedColours::bypass, glow))
{
}

bool OruBypassLed::updateFade()
{
    LedFade::step (glow, bypassed ? 1.0f : 0.0f, fallPerCall);
    const auto before = std::exchange (look, LedLook::of (LedColours::bypass, glow));
    return look != before;
}

bool OruBypassLed::isSettled() const noexcept { return exactlyEqual (glow, bypassed ? 1.0f : 0.0f); }

void OruBypassLed::paint (juce::Graphics& g)
{
    drawLed (g, getLocalBounds().toFloat().getCentre(), PanelGeometry::bypassLedDiameter, look);
}
} // namespace veranto
