#include "editor/OruLedMeter.h"

#include "editor/PanelGeometry.h"

#include <array>

namespace veranto
{
namespace
{
constexpr float meterOffsetDb = 18.0f; // the meter reads 0 at -18 dB
constexpr std::array<float, 5> levelThresholds { -20.0f, -10.0f, -6.0f, -3.0f, 0.0f };
constexpr size_t clipLed = levelThresholds.size();
} // namespace

OruLedMeter::OruLedMeter()
    : OruLedBank ({ LedColours::green, LedColours::green, LedColours::green, LedColours::green, LedColours::yellow,
                    LedColours::red },
                  PanelGeometry::levelMeterFirstLed, PanelGeometry::levelMeterLedStep,
                  PanelGeometry::levelMeterLedDiameter)
{
}

juce::String OruLedMeter::getReadingText() const
{
    constexpr float silentBelowDb = -99.0f;
    const auto level =
        levelDb > silentBelowDb ? juce::String (juce::roundToInt (levelDb)) + " dB" : juce::String ("silent");
    return clip ? level + ", clip" : level;
}

bool OruLedMeter::isLit (size_t led) const noexcept
{
    if (led == clipLed)
        return clip;
    return levelDb + meterOffsetDb >= levelThresholds[led];
}
} // namespace veranto
