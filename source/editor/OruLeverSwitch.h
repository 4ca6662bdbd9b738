#pragma once

#include "editor/OruPositionSwitch.h"

namespace veranto
{
// A lever switch of the panel: a knob in a slot, inside a dead margin that takes no clicks.
// Its positions are the parameter's choices in order, first at the top or the left.
//   threeWay: vertical, three positions (HPF_STATE, LPF_STATE).
//   twoWay:   horizontal, two positions (COMP_ROUTING: "Pre" left, "Post" right).
class OruLeverSwitch : public OruPositionSwitch
{
public:
    enum class Kind
    {
        threeWay,
        twoWay
    };

    OruLeverSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID, Kind kind);

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;

    // Where the knob sits along the slot: 0 at the first position, 1 at the last.
    float getLeverTravel() const noexcept;

    static constexpr int margin = 8;

private:
    juce::Rectangle<int> travelArea() const override;

    const Kind kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruLeverSwitch)
};
} // namespace veranto
