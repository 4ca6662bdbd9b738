/*
 * Paints one lamp in up to three layers. If its look has a glow alpha, a radial glow comes first;
 * then a body shaded bright towards the upper left and dark towards the lower right; then a
 * one-pixel black rim. The colours-and-level overload only builds the look with OruLedLook::of
 * first, so both overloads draw identical pixels for the same lamp state.
 */
#include "editor/OruLedPainter.h"

namespace veranto
{
namespace
{
// Colour::brighter (0.6f) spelt out: 255 - (255 - c) / 1.6, truncated; alpha kept.
juce::Colour brightened (juce::Colour colour) noexcept
{
    // Example: a channel of 5 becomes 255 - 250 * 0.625 = 98.75, truncated to 98.
    auto channel = [] (juce::uint8 value) { return (juce::uint8) (int) (255.0f - (float) (255 - value) * 0.625f); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

// Colour::darker (0.35f) spelt out: c / 1.35, truncated; alpha kept.
juce::Colour darkened (juce::Colour colour) noexcept
{
    // Example: a channel of 200 becomes 148.1..., truncated to 148.
    auto channel = [] (juce::uint8 value) { return (juce::uint8) (int) ((float) value * (1.0f / 1.35f)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

// The glow's circle is 2.3 diameters across, but its gradient reaches full transparency one
// diameter from the centre, so the outermost 0.15 diameter of the circle stays clear and the glow
// has no hard edge.
constexpr float glowSizeToDiameter = 2.3f;
} // namespace

void OruLedPainter::paint (juce::Graphics& g, juce::Point<float> centre, float diameter, const OruLedColours& colours,
                           float level)
{
    paint (g, centre, diameter, OruLedLook::of (colours, level));
}

void OruLedPainter::paint (juce::Graphics& g, juce::Point<float> centre, float diameter, const OruLedLook& look)
{
    const auto colour = look.colour();

    // The look's glow alpha is 0 at or below its glow threshold, so a dark or nearly dark lamp
    // skips this fill entirely.
    if (look.glowAlpha > 0)
    {
        // Radial gradient: full glow alpha at the centre, fading to transparent at the point one
        // diameter straight above it, which sets the fade radius.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (look.glowAlpha), centre.x, centre.y,
                                                 colour.withAlpha ((juce::uint8) 0), centre.x, centre.y - diameter,
                                                 true));
        g.fillEllipse (
            juce::Rectangle<float> (glowSizeToDiameter * diameter, glowSizeToDiameter * diameter).withCentre (centre));
    }

    // Lit from the upper left, like the rest of the panel.
    const auto body = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (brightened (colour), centre.x - 0.18f * diameter,
                                             centre.y - 0.22f * diameter, darkened (colour),
                                             centre.x + 0.25f * diameter, centre.y + 0.3f * diameter, true));
    g.fillEllipse (body);

    g.setColour (juce::Colour (0xff000000));
    // Drawn after the body so the rim covers the gradient's edge.
    g.drawEllipse (body, 1.0f);
}
} // namespace veranto
