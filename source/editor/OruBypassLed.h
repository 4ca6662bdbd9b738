#pragma once

#include "editor/OruLedLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// The lamp above the footswitch: green while active, red while bypassed. It turns red at once and
// fades back to green over three calls (three ticks of the canvas timer, about 0.1 s).
class OruBypassLed : public juce::Component
{
public:
    OruBypassLed();

    void paint (juce::Graphics& g) override;

    // One fade step toward `bypassed`; returns true if the lamp looks different (OruLedLook).
    bool updateFade();

    // The glow has reached `bypassed`: no step can change anything.
    bool isSettled() const noexcept;

    bool bypassed = false;

    float getGlow() const noexcept { return glow; }

private:
    float glow = 0.0f; // 0 shows green, 1 red
    OruLedLook look; // as last painted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruBypassLed)
};
} // namespace veranto
