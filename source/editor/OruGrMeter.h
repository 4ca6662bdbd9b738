#pragma once

#include "editor/LedFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// Four-LED gain-reduction meter, top to bottom at 3, 6, 9 and 12 dB of reduction.
// The canvas timer sets gainReductionDb, calls updateLeds and repaints when it returns true.
class OruGrMeter : public juce::Component
{
public:
    OruGrMeter() = default;
    ~OruGrMeter() override = default;

    void paint (juce::Graphics& g) override;

    // One ballistics step; returns true if any LED's brightness changed.
    bool updateLeds();

    float gainReductionDb = 0.0f; // dB, 0 or negative

    // Time source in milliseconds (high-resolution counter); tests may replace it.
    std::function<double()> clockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    static constexpr int numLeds = 4;
    const std::array<float, numLeds>& getLedLevels() const noexcept { return ledLevels; }

private:
    std::array<float, numLeds> ledLevels {};
    LedFade fade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruGrMeter)
};
