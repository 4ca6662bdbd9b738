#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Painter of the seven panel knobs: a shaded disc lit from the upper left with a
// drop shadow, specular spot, optional lower-right shadow, outline ring and rounded pointer.
// Each knob is configured through its fill colour (rotarySliderFillColourId, set on the slider)
// and the slider properties "knobRadiusOverride", "flatShading", "noBrightSide", "specAlpha"
// and "tickColourARGB". Everything else is LookAndFeel_V4's.
class OruKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OruKnobLookAndFeel() = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    // The pieces of the painting that tests and the canvas may want to reason about.
    static constexpr float lightDirection = -0.78f;
    static constexpr float oppositeDirection = 2.3615928f;
    static constexpr float defaultRadius = 54.0f;
    static constexpr float shadingFactor = 0.64516133f;
    static constexpr float defaultSpecAlpha = 0.6f;
    static constexpr juce::uint32 defaultTickColour = 0xffcc2020;

    // Upper-left colour of the body gradient: the fill itself when noBright, else lightened.
    static juce::Colour lightColourFor (juce::Colour fill, bool noBrightSide) noexcept;
    // Lower-right colour of the body gradient: the fill itself when flat, else darkened.
    static juce::Colour darkColourFor (juce::Colour fill, bool flatShading) noexcept;
    // Alpha byte of the specular spot: 0 at or below 0, 255 at or above 1, else nearest (ties to even).
    static juce::uint8 specularAlphaFor (float specAlpha) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruKnobLookAndFeel)
};
