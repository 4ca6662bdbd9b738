#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Two-position horizontal lever switch of the panel (COMP_ROUTING).
// "Pre" (choice 0) on the left, "Post" (choice 1) on the right. A click flips it; a drag picks
// the half under the pointer. Each press is one host gesture.
class OruCompRoutingSwitch : public juce::Component
{
public:
    OruCompRoutingSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    float getLeverPosition() const noexcept { return leverPosition; }

    static constexpr int margin = 8;

private:
    juce::ParameterAttachment attachment;
    float leverPosition = 1.0f;
    int selectedIndex = 1;
    bool isDragging = false;

    void valueChanged (float newValue);
    int zoneAt (const juce::MouseEvent& e) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruCompRoutingSwitch)
};
