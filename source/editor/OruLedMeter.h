#pragma once

#include "editor/LedFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// Six-LED level meter: four green, one yellow, one red clip LED. The canvas timer sets
// levelDb and clip, calls updateLeds and repaints when it returns true. LEDs light at once and
// fade out over 90 ms of elapsed time.
class OruLedMeter : public juce::Component
{
public:
    OruLedMeter() = default;
    ~OruLedMeter() override = default;

    void paint (juce::Graphics& g) override;

    // One ballistics step; returns true if any LED's brightness changed.
    bool updateLeds();

    float levelDb = -100.0f; // as published by the processor
    bool clip = false;       // as published by the processor

    // Time source in milliseconds (high-resolution counter); tests may replace it.
    std::function<double()> clockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    static constexpr int numLeds = 6;
    const std::array<float, numLeds>& getLedLevels() const noexcept { return ledLevels; }

private:
    std::array<float, numLeds> ledLevels {};
    LedFade fade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruLedMeter)
};
