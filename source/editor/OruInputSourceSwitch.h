#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Three-position rotary selector of the panel (INPUT_SOURCE), drawn from three pictures.
// Positions left, middle, right show choices 1 ("LINE 1"), 0 ("MIC"), 2 ("LINE 2").
// A click steps one position, bouncing at the ends; a drag picks the third under the pointer.
class OruInputSourceSwitch : public juce::Component
{
public:
    // image0..image2: the pictures shown for choices 0, 1 and 2 (pointer up, upper left, upper right).
    OruInputSourceSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                          juce::Image image0, juce::Image image1, juce::Image image2);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    int getPosition() const noexcept { return position; }
    int getStepDirection() const noexcept { return stepDirection; }

    // Position to choice, and choice to position (the table is its own inverse).
    static constexpr std::array<int, 3> positionToChoice { 1, 0, 2 };

private:
    juce::ParameterAttachment attachment;
    std::array<juce::Image, 3> images;
    int position = 1;
    int stepDirection = -1;
    bool isDragging = false;

    void valueChanged (float newValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruInputSourceSwitch)
};
