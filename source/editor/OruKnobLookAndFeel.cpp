/*
 * Paints each rotary slider as a lit disc, drawn in this order: shadow, body gradient, specular
 * spot, outline and pointer. Everything is drawn around the centre of the slider's bounds at the
 * fixed knob radius, so the knob's size does not follow the bounds. The fill colour comes from the
 * slider and the spot's strength from its specularAlpha property. Angles are measured clockwise
 * from 12 o'clock.
 */
#include "editor/OruKnobLookAndFeel.h"

#include "editor/OruAlphaByte.h"

#include <cmath>

namespace veranto
{
namespace
{
// The point at `angle` (radians clockwise from 12 o'clock) and `distance` from `centre`.
juce::Point<float> pointAt (juce::Point<float> centre, float angle, float distance) noexcept
{
    // Screen y grows downward, hence the minus: angle 0 gives the point straight above the centre,
    // and pi/2 the point to its right.
    return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
}

// How much of the distance to white a colour channel keeps on the lit side.
constexpr float shadingFactor = 1.0f / 1.55f;

juce::uint8 lightChannel (juce::uint8 value) noexcept
{
    // Channel 100 is 155 from white and keeps 155 / 1.55 = 100 of that distance, becoming 155. 255
    // stays 255, and 0 becomes 90 (90.48 truncated).
    return (juce::uint8) (int) (255.0f - (float) (255 - value) * shadingFactor);
}

constexpr float defaultSpecularAlpha = 0.6f;

const juce::Colour dropShadowColour { 0x80000000 }; // black, alpha 128
constexpr int dropShadowRadius = 11;
const juce::Point<int> dropShadowOffset { 3, 5 };
const juce::Colour outlineColour { 0x66000000 }; // black, alpha 102
constexpr float outlineThickness = 1.4f;
const juce::Colour pointerColour { 0xffcc2020 };
constexpr float pointerInner = 0.6f; // relative to the radius
constexpr float pointerOuter = 1.06f;
constexpr float pointerWidth = 6.8f;
constexpr float pointerCorner = 3.0f;

// The square around a knob's disc.
juce::Rectangle<float> discBounds (juce::Point<float> centre, float radius) noexcept
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

void drawKnobShadow (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    juce::Path outline;
    outline.addEllipse (discBounds (centre, radius));
    juce::DropShadow (dropShadowColour, dropShadowRadius, dropShadowOffset).drawForPath (g, outline); // JUCE 7 and 8
}

// A gradient from the lit colour just beyond the upper-left rim to the plain fill beyond the
// opposite rim.
void drawKnobBody (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour fill)
{
    // A radial gradient centred just outside the upper-left rim, with a radius of 2.1 knob radii
    // reaching just past the far rim, so brightness falls with distance from the light.
    const auto litEnd = pointAt (centre, OruKnobLookAndFeel::lightDirection, 1.05f * radius);
    const auto shadedEnd = pointAt (centre, OruKnobLookAndFeel::oppositeDirection, 1.05f * radius);
    g.setGradientFill (juce::ColourGradient (OruKnobLookAndFeel::lightColourFor (fill), litEnd, fill, shadedEnd, true));
    g.fillEllipse (discBounds (centre, radius));
}

// A white spot toward the light, drawn even when fully transparent.
void drawSpecularSpot (juce::Graphics& g, juce::Point<float> centre, float radius, float specularAlpha)
{
    // The spot is centred 0.42 radius toward the light and fades out 0.53 radius from there, so it
    // reaches no further than 0.95 radius and stays inside the disc.
    const auto spotCentre = pointAt (centre, OruKnobLookAndFeel::lightDirection, 0.42f * radius);
    const auto spotEdge = pointAt (centre, OruKnobLookAndFeel::lightDirection, 0.95f * radius);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (OruAlphaByte::of (specularAlpha)),
                                             spotCentre, juce::Colours::white.withAlpha ((juce::uint8) 0), spotEdge,
                                             true));
    g.fillEllipse (discBounds (centre, radius));
}

void drawKnobOutline (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.setColour (outlineColour);
    g.drawEllipse (discBounds (centre, radius), outlineThickness);
}

void drawKnobPointer (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    juce::Path pointer;
    // Built pointing straight up from the origin, from 0.6 to 1.06 radius out; with radius 54 that
    // spans y = -57.24 to -32.4, so it crosses the rim slightly.
    pointer.addRoundedRectangle (-pointerWidth * 0.5f, -pointerOuter * radius, pointerWidth,
                                 pointerOuter * radius - pointerInner * radius, pointerCorner, pointerCorner);
    g.setColour (pointerColour);
    // Rotated about the origin first and then moved to the centre; the other order would swing the
    // pointer around the bounds' origin.
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre.x, centre.y));
}
} // namespace

juce::Colour OruKnobLookAndFeel::lightColourFor (juce::Colour fill) noexcept
{
    return juce::Colour (lightChannel (fill.getRed()), lightChannel (fill.getGreen()), lightChannel (fill.getBlue()),
                         fill.getAlpha());
}

void OruKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Point<float> centre ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f);
    // The property is read as a double and narrowed to float; when it is missing the default of
    // 0.6 is used.
    const float specularAlpha =
        (float) (double) slider.getProperties().getWithDefault ("specularAlpha", (double) defaultSpecularAlpha);

    drawKnobShadow (g, centre, knobRadius);
    drawKnobBody (g, centre, knobRadius, slider.findColour (juce::Slider::rotarySliderFillColourId));
    drawSpecularSpot (g, centre, knobRadius, specularAlpha);
    drawKnobOutline (g, centre, knobRadius);
    // With a start of -2.4 and an end of 2.4, a sliderPos of 0.5 gives angle 0, so the pointer
    // points straight up.
    drawKnobPointer (g, centre, knobRadius, rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle));
}
} // namespace veranto
