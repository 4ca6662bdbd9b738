#pragma once

#include "editor/OruLedBank.h"

namespace veranto
{
// Six-LED level meter in a row: four green, one yellow, one red clip LED. The green and yellow
// LEDs light at -20, -10, -6, -3 and 0 on the meter's scale, which reads 0 at -18 dBFS.
class OruLedMeter : public OruLedBank
{
public:
    OruLedMeter();

    float levelDb = -100.0f; // as published by the processor
    bool clip = false; // as published by the processor

    juce::String getReadingText() const override;

private:
    bool isLit (size_t led) const noexcept override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruLedMeter)
};
} // namespace veranto
