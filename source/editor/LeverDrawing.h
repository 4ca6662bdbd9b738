#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing shared by the two lever switches: the slot and the lever knob.
namespace LeverDrawing
{
// Fills the rounded slot with 0xff1c1c1e and strokes its outline 1.2 px wide with 0x99000000.
void drawSlot (juce::Graphics& g, juce::Rectangle<float> slot, float cornerRadius);

// Draws the lever knob in the circle inscribed in `knob` (a square): drop shadow, radial body
// lit from the upper-left rim, highlight and outline.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> knob);
} // namespace LeverDrawing
