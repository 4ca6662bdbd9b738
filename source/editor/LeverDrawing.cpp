/*
 * Paints the two parts of a lever switch with plain JUCE calls and keeps no state. drawSlot gives
 * a dark rounded slot with a thin dark outline. drawKnob builds a round knob in layers: a drop
 * shadow, a three-stop radial body, a white highlight that fades out, and a dark outline. The
 * routing switch calls drawSlot and then drawKnob, so the knob lands on top of the slot.
 */
#include "editor/LeverDrawing.h"

#include <cmath>

namespace LeverDrawing
{
void drawSlot (juce::Graphics& g, juce::Rectangle<float> slot, float cornerRadius)
{
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (slot, cornerRadius);
    g.setColour (juce::Colour (0x99000000));
    g.drawRoundedRectangle (slot, cornerRadius, 1.2f);
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> knob)
{
    // Both angles are in radians. The second is the first plus about pi (-0.78 + 3.1415928 =
    // 2.3615928), so the two points below sit at opposite ends of one diameter.
    constexpr float lightDirection = -0.78f;
    constexpr float oppositeDirection = 2.3615928f;

    // The radius comes from the width alone, so a knob rectangle that is not square gets its
    // points placed off the drawn ellipse.
    const float r = knob.getWidth() * 0.5f;
    const float cx = knob.getCentreX();
    const float cy = knob.getCentreY();

    juce::Path circle;
    circle.addEllipse (knob);

    // Shadow (same API in JUCE 7 and JUCE 8).
    juce::DropShadow (juce::Colour (0x80000000), 7, { 2, 3 }).drawForPath (g, circle);

    // Angles run clockwise from the top, so x uses sin and y uses -cos. At -0.78, sin is about
    // -0.70 and cos is about 0.71, which puts p1 up and to the left on the rim.
    const juce::Point<float> p1 { cx + r * std::sin (lightDirection), cy - r * std::cos (lightDirection) };
    const juce::Point<float> p2 { cx + r * std::sin (oppositeDirection), cy - r * std::cos (oppositeDirection) };

    // The radial gradient is centred on p1 and runs light to dark across the whole diameter to p2,
    // with a middle grey added half way.
    juce::ColourGradient body (juce::Colour (0xffd8d8da), p1, juce::Colour (0xff58585a), p2, true);
    body.addColour (0.5, juce::Colour (0xff9e9d9e));
    g.setGradientFill (body);
    g.fillEllipse (knob);

    // A second radial fill goes from translucent white at p1 to transparent at the centre, so the
    // highlight stays on the lit half.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x8cffffff), p1,
                                             juce::Colour (0x00ffffff), { cx, cy }, true));
    g.fillEllipse (knob);

    g.setColour (juce::Colour (0x73000000));
    g.drawEllipse (knob, 1.2f);
}
} // namespace LeverDrawing
