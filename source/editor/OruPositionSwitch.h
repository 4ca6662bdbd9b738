#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A panel switch with a few positions, bound to a choice parameter. A click steps one position,
// bouncing at the ends; a drag picks the zone under the pointer (equal parts of travelArea() along
// the switch's axis, clamped beyond the ends). Each press is one host gesture. The display follows
// the parameter: a change, the panel's own included, arrives through the attachment's callback.
class OruPositionSwitch : public juce::Component
{
public:
    enum class Axis
    {
        horizontal,
        vertical
    };

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // 0 is the first position: the left or the top.
    int getPosition() const noexcept { return position; }
    int getNumPositions() const noexcept { return (int) choiceAtPosition.size(); }
    int getChoice() const noexcept { return choiceAtPosition[(size_t) position]; }

protected:
    // choiceAtPosition: the parameter's choice index shown at each position, first to last.
    OruPositionSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                       std::vector<int> choiceAtPosition, Axis axis);

    Axis getAxis() const noexcept { return axis; }

    // The part of the component that the zones divide; the whole component unless overridden.
    virtual juce::Rectangle<int> travelArea() const { return getLocalBounds(); }

private:
    void valueChanged (float newChoice);
    int positionUnder (juce::Point<int> point) const;
    int positionAfterClick() noexcept;
    void moveTo (int newPosition);

    const std::vector<int> choiceAtPosition;
    const Axis axis;
    juce::ParameterAttachment attachment;
    int position = 0;
    int stepDirection = -1; // a click from the middle goes towards the first position
    bool isDragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruPositionSwitch)
};
