#pragma once

#include "editor/OruLedBank.h"

namespace veranto
{
// Four-LED gain-reduction meter in a column, top to bottom at 3, 6, 9 and 12 dB of reduction.
class OruGrMeter : public OruLedBank
{
public:
    OruGrMeter();

    float gainReductionDb = 0.0f; // dB, 0 or negative

    juce::String getReadingText() const override;

private:
    bool isLit (size_t led) const noexcept override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruGrMeter)
};
} // namespace veranto
