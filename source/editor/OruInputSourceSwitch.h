#pragma once

#include "editor/OruPositionSwitch.h"

#include <array>

namespace veranto
{
// Three-position rotary selector of the panel (INPUT_SOURCE), drawn from three pictures.
// Positions left, middle, right show choices 1 ("LINE 1"), 0 ("MIC"), 2 ("LINE 2"); the
// pointer's resting place, "MIC", is in the middle. Zones are thirds of the width.
class OruInputSourceSwitch : public OruPositionSwitch
{
public:
    // pictureForChoice0..2: the pictures shown for choices 0, 1 and 2 (pointer up, upper left,
    // upper right).
    OruInputSourceSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                          juce::Image pictureForChoice0, juce::Image pictureForChoice1, juce::Image pictureForChoice2);

    void paint (juce::Graphics& g) override;

private:
    std::array<juce::Image, 3> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruInputSourceSwitch)
};
} // namespace veranto
