#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// Painter of the seven panel knobs: a disc in the slider's fill colour (rotarySliderFillColourId),
// lit from the upper left, with a drop shadow, a specular spot, an outline ring and a rounded
// red pointer. The slider property "specularAlpha" (0..1, 0.6 when not set) sets the spot's
// strength; the blue knob turns it off. Everything else is LookAndFeel_V4's.
class OruKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OruKnobLookAndFeel() = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Angles in radians clockwise from 12 o'clock: where the panel's light comes from, and the
    // side facing away from it. The levers are lit the same way.
    static constexpr float lightDirection = -0.78f;
    static constexpr float oppositeDirection = lightDirection + juce::MathConstants<float>::pi;

    static constexpr float knobRadius = 54.0f;

    // Lit side of the body gradient: the fill moved toward white (the far side is the plain fill).
    static juce::Colour lightColourFor (juce::Colour fill) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruKnobLookAndFeel)
};
} // namespace veranto
