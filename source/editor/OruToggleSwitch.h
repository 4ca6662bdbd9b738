#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Three-position vertical lever switch of the panel (HPF_STATE, LPF_STATE).
// Choice 0 at the top, 2 at the bottom. A click steps one position, bouncing at the ends; a drag
// picks the zone under the pointer. Each press is one host gesture.
class OruToggleSwitch : public juce::Component
{
public:
    OruToggleSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    float getLeverPosition() const noexcept { return leverPosition; }
    int getStepDirection() const noexcept { return stepDirection; }

    static constexpr int margin = 8;

private:
    juce::ParameterAttachment attachment;
    float leverPosition = 1.0f;
    int selectedIndex = 2;
    int stepDirection = -1;
    bool isDragging = false;

    void valueChanged (float newValue);
    int zoneAt (const juce::MouseEvent& e) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruToggleSwitch)
};
