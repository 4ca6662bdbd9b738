#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veranto
{
// A panel switch with a few positions, bound to a choice parameter. A click steps one position,
// bouncing at the ends; a drag picks the zone under the pointer (equal parts of travelArea() along
// the switch's axis, clamped beyond the ends). Each press is one host gesture. A right-button
// press is left to the control's menu. The display follows
// the parameter: a change, the panel's own included, arrives through the attachment's callback.
//
// From the keyboard (OruKeyboardStep): the arrows move one position towards the left or top, or
// the right or bottom; Home and End go to the ends; Return and Space step as a click does. For a
// screen reader it is a combo box titled by its parameter: its value is the choice's name, which
// a client can also set as a value is typed (OruTypedValueParser: the name, a beginning of one name,
// or the number counted from 1); "press" steps as a click and "show menu" offers the choices in a
// menu. Every change is one host gesture.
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
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // 0 is the first position: the left or the top.
    int getPosition() const noexcept { return position; }
    int getNumPositions() const noexcept { return (int) choiceAtPosition.size(); }
    int getChoice() const noexcept { return choiceAtPosition[(size_t) position]; }

    // The parameter's text for a choice ("80 Hz (18 dB/oct)", "LINE 1", "Post"), and for the current one.
    juce::String getTextForChoice (int choice) const;
    juce::String getChoiceText() const { return getTextForChoice (getChoice()); }

    // Moves to the position showing this choice, as one host gesture (choices out of range are
    // ignored).
    void chooseAsGesture (int choice);

    // The choices as a menu, the current one ticked; the menu's item ids are the choices + 1.
    juce::PopupMenu makeChoiceMenu() const;

protected:
    // choiceAtPosition: the parameter's choice index shown at each position, first to last.
    OruPositionSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                       std::vector<int> choiceAtPosition, Axis axis);

    Axis getAxis() const noexcept { return axis; }

    // The part of the component that the zones divide; the whole component unless overridden.
    virtual juce::Rectangle<int> travelArea() const { return getLocalBounds(); }

private:
    void valueChanged (float newChoice);
    // The position showing a choice; -1 for none.
    int positionOf (int choice) const noexcept;
    int positionUnder (juce::Point<int> point) const;
    int positionAfterClick() noexcept;
    void moveTo (int newPosition);
    void moveToAsGesture (int newPosition);

    juce::RangedAudioParameter& parameter;
    const std::vector<int> choiceAtPosition;
    const Axis axis;
    juce::ParameterAttachment attachment;
    int position = 0;
    int stepDirection = -1; // a click from the middle goes towards the first position
    bool isDragging = false;
    bool menuPress = false; // the press is the menu's, not the switch's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruPositionSwitch)
};
} // namespace veranto
