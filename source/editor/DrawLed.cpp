/*
 * Paints a lamp from two colours and a 0-to-1 level: a radial halo when lit enough, a radially
 * shaded body and a one-pixel black rim. The level picks the blended colour and scales the halo's
 * alpha.
 */
#include "editor/DrawLed.h"

namespace
{
juce::uint8 alphaByte (float alpha) noexcept
{
    // Clamped first, so that out-of-range alpha cannot wrap the byte: -0.1 gives 0, 1.2 gives 255,
    // 0.2 gives 51.
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

// Colour::brighter (0.6f) spelt out: 255 - (255 - c) * 0.625, truncated; alpha kept.
juce::Colour brightened (juce::Colour c) noexcept
{
    // Example: v = 55 gives 255 - 200 × 0.625 = 130.
    auto channel = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (float) (255 - v) * 0.625f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Colour::darker (0.35f) spelt out: c * 0.7407407, truncated; alpha kept.
juce::Colour darkened (juce::Colour c) noexcept
{
    auto channel = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * 0.7407407f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

void drawLed (juce::Graphics& g, juce::Point<float> centre, float diameter,
              juce::Colour onColour, juce::Colour offColour, float level)
{
    const float d = diameter;
    const float cx = centre.x;
    const float cy = centre.y;
    const auto col = offColour.interpolatedWith (onColour, level);

    // Below 2% the halo is skipped; at level 1 its centre alpha is 0.385 × 255 ≈ 98, fading to
    // clear one diameter out.
    if (level > 0.02f)
    {
        g.setGradientFill (juce::ColourGradient (col.withAlpha (alphaByte (level * 0.385f)), cx, cy,
                                                 col.withAlpha ((juce::uint8) 0), cx, cy - d, true));
        g.fillEllipse (juce::Rectangle<float> (2.3f * d, 2.3f * d).withCentre (centre));
    }

    const auto body = juce::Rectangle<float> (d, d).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (brightened (col), cx - 0.18f * d, cy - 0.22f * d,
                                             darkened (col), cx + 0.25f * d, cy + 0.3f * d, true));
    g.fillEllipse (body);

    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (body, 1.0f);
}
