/*
 * Four red LEDs, each lit by comparing the gain reduction with its own threshold, plus a spoken
 * reading of the reduction in whole decibels.
 */
#include "editor/OruGrMeter.h"

#include "editor/OruPanelGeometry.h"

#include <array>

namespace veranto
{
namespace
{
constexpr std::array<float, 4> reductionThresholdsDb { -3.0f, -6.0f, -9.0f, -12.0f };
} // namespace

OruGrMeter::OruGrMeter()
    : OruLedBank (std::vector<OruLedColours> (reductionThresholdsDb.size(), OruLedColours::red),
                  OruPanelGeometry::grMeterFirstLed, OruPanelGeometry::grMeterLedStep,
                  OruPanelGeometry::grMeterLedDiameter)
{
}

juce::String OruGrMeter::getReadingText() const
{
    const int reductionDb = juce::roundToInt (gainReductionDb);
    // -0.4 dB rounds to 0 and reads "none"; -0.6 dB reads "-1 dB".
    return reductionDb < 0 ? juce::String (reductionDb) + " dB" : juce::String ("none");
}

// At -7 dB only the -3 and -6 LEDs are lit.
bool OruGrMeter::isLit (size_t led) const noexcept { return gainReductionDb <= reductionThresholdsDb[led]; }
} // namespace veranto
