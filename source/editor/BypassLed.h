#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The lamp above the footswitch: green while active, red while bypassed. It turns
// red at once and fades back to green by a fixed step per call (three 33 ms timer ticks).
class BypassLed : public juce::Component
{
public:
    BypassLed() = default;
    ~BypassLed() override = default;

    void paint (juce::Graphics& g) override;

    // One fade step toward `bypassed`; returns true if the glow changed.
    bool updateFade();

    bool bypassed = false;

    float getGlow() const noexcept { return glow; }

private:
    float glow = 0.0f; // 0 shows green, 1 red

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassLed)
};
