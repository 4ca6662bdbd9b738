#include "editor/OruKnobLookAndFeel.h"

#include <cmath>

namespace
{
// The point at angle a (radians clockwise from 12 o'clock) and distance rho from (cx, cy).
juce::Point<float> pointAt (float cx, float cy, float angle, float rho) noexcept
{
    return { cx + rho * std::sin (angle), cy - rho * std::cos (angle) };
}

juce::uint8 lightChannel (juce::uint8 c) noexcept
{
    return (juce::uint8) (int) (255.0f - (float) (255 - c) * OruKnobLookAndFeel::shadingFactor);
}

juce::uint8 darkChannel (juce::uint8 c) noexcept
{
    return (juce::uint8) (int) ((float) c * OruKnobLookAndFeel::shadingFactor);
}

const juce::Colour dropShadowColour { 0x80000000 };  // black, alpha 128
constexpr int dropShadowRadius = 11;
const juce::Point<int> dropShadowOffset { 3, 5 };
const juce::Colour lowerRightShadowColour { 0x4c000000 }; // black, alpha 76
const juce::Colour outlineColour { 0x66000000 };     // black, alpha 102
constexpr float outlineThickness = 1.4f;
constexpr float pointerInner = 0.6f;
constexpr float pointerOuter = 1.06f;
constexpr float pointerWidth = 6.8f;
constexpr float pointerCorner = 3.0f;
} // namespace

juce::Colour OruKnobLookAndFeel::lightColourFor (juce::Colour fill, bool noBrightSide) noexcept
{
    if (noBrightSide)
        return fill;

    return juce::Colour (lightChannel (fill.getRed()), lightChannel (fill.getGreen()),
                         lightChannel (fill.getBlue()), fill.getAlpha());
}

juce::Colour OruKnobLookAndFeel::darkColourFor (juce::Colour fill, bool flatShading) noexcept
{
    if (flatShading)
        return fill;

    return juce::Colour (darkChannel (fill.getRed()), darkChannel (fill.getGreen()),
                         darkChannel (fill.getBlue()), fill.getAlpha());
}

juce::uint8 OruKnobLookAndFeel::specularAlphaFor (float specAlpha) noexcept
{
    if (specAlpha <= 0.0f)
        return 0;
    if (specAlpha >= 1.0f)
        return 255;
    return (juce::uint8) std::lrint (specAlpha * 255.0f); // default rounding mode: ties to even
}

void OruKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    const auto& props = slider.getProperties();

    // 1-3: centre, radius, pointer angle.
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    const float radius = props.contains ("knobRadiusOverride")
                             ? (float) (double) props["knobRadiusOverride"]
                             : defaultRadius;
    const juce::Rectangle<float> disc (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // 4: colour and flags.
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const bool flat = (bool) props.getWithDefault ("flatShading", false);
    const bool noBright = (bool) props.getWithDefault ("noBrightSide", false);
    const float spec = (float) (double) props.getWithDefault ("specAlpha", (double) defaultSpecAlpha);

    juce::Path discPath;
    discPath.addEllipse (disc);

    // 5: drop shadow (same API in JUCE 7 and JUCE 8).
    juce::DropShadow (dropShadowColour, dropShadowRadius, dropShadowOffset).drawForPath (g, discPath);

    // 6: body.
    {
        const auto p1 = pointAt (cx, cy, lightDirection, 1.05f * radius);
        const auto p2 = pointAt (cx, cy, oppositeDirection, 1.05f * radius);
        juce::ColourGradient body (lightColourFor (fill, noBright), p1, darkColourFor (fill, flat), p2, true);
        if (! flat)
            body.addColour (0.5, fill);
        g.setGradientFill (body);
        g.fillEllipse (disc);
    }

    // 7: specular spot (drawn even when fully transparent).
    {
        const auto alpha = specularAlphaFor (spec);
        const auto p1 = pointAt (cx, cy, lightDirection, 0.42f * radius);
        const auto p2 = pointAt (cx, cy, lightDirection, 0.95f * radius);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), p1,
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), p2, true));
        g.fillEllipse (disc);
    }

    // 8: lower-right shadow, only with full shading.
    if (! flat)
    {
        const auto p1 = pointAt (cx, cy, oppositeDirection, 0.5f * radius);
        g.setGradientFill (juce::ColourGradient (lowerRightShadowColour, p1,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 0), { cx, cy }, true));
        g.fillEllipse (disc);
    }

    // 9: outline.
    g.setColour (outlineColour);
    g.drawEllipse (disc, outlineThickness);

    // 10: pointer.
    const auto tick = props.contains ("tickColourARGB")
                          ? juce::Colour ((juce::uint32) (int) props["tickColourARGB"])
                          : juce::Colour (defaultTickColour);
    juce::Path pointer;
    pointer.addRoundedRectangle (-pointerWidth * 0.5f, -pointerOuter * radius, pointerWidth,
                                 pointerOuter * radius - pointerInner * radius, pointerCorner, pointerCorner);
    g.setColour (tick);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
