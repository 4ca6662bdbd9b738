/*
 * Supplies the six-LED level meter with its colours and placement and decides its lighting. Each
 * of the first five LEDs lights when the reading plus 18 dB reaches that LED's threshold, and the
 * last LED lights only on clip. The same reading also becomes the words a screen reader speaks.
 */
#include "editor/OruLedMeter.h"

#include "editor/OruPanelGeometry.h"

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
    : OruLedBank ({ OruLedColours::green, OruLedColours::green, OruLedColours::green, OruLedColours::green,
                    OruLedColours::yellow, OruLedColours::red },
                  OruPanelGeometry::levelMeterFirstLed, OruPanelGeometry::levelMeterLedStep,
                  OruPanelGeometry::levelMeterLedDiameter)
{
}

juce::String OruLedMeter::getReadingText() const
{
    // The default of -100 dB falls below this, so a meter with no reading yet says "silent".
    constexpr float silentBelowDb = -99.0f;
    const auto level =
        levelDb > silentBelowDb ? juce::String (juce::roundToInt (levelDb)) + " dB" : juce::String ("silent");
    return clip ? level + ", clip" : level;
}

bool OruLedMeter::isLit (size_t led) const noexcept
{
    if (led == clipLed)
        return clip;
    // Example: levelDb -25 is -7 on the meter's scale, which reaches -20 and -10 but not -6, so
    // LEDs 0 and 1 light and the rest stay dark.
    return levelDb + meterOffsetDb >= levelThresholds[led];
}
} // namespace veranto
