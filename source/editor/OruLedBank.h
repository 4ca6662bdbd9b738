#pragma once

#include "editor/OruLedColours.h"
#include "editor/OruLedFade.h"
#include "editor/OruLedLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veranto
{
// A meter made of a row or column of LEDs. The canvas timer sets the reading, calls updateLeds and
// repaints when it returns true, that is when an LED looks different. LEDs light at once and fade
// out over 90 ms of elapsed time. For a screen reader it is a read-only progress bar whose value
// is the reading in words.
class OruLedBank : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The reading as a screen reader says it ("-12 dB", "-1 dB, clip", "silent").
    virtual juce::String getReadingText() const = 0;

    // One ballistics step at nowMs (the canvas's clock, in milliseconds); returns true if any
    // LED's look (OruLedLook) changed.
    bool updateLeds (double nowMs);

    // Every LED dark, and the reading lights none: no step can change anything.
    bool isDark() const noexcept;

    const std::vector<float>& getLedLevels() const noexcept { return ledLevels; }

protected:
    // One LED per entry of `colours`, the first centred at firstCentre, each next one `step` further.
    OruLedBank (std::vector<OruLedColours> colours, juce::Point<float> firstCentre, juce::Point<float> step,
                float diameter);

    // Whether the current reading lights LED `led` (0 is the first).
    virtual bool isLit (size_t led) const noexcept = 0;

private:
    const std::vector<OruLedColours> colours;
    const juce::Point<float> firstCentre, step;
    const float diameter;
    std::vector<float> ledLevels;
    std::vector<OruLedLook> ledLooks; // as last painted
    OruLedFade fade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruLedBank)
};
} // namespace veranto
