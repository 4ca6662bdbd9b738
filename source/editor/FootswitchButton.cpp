/*
 * Paints the footswitch as layered ellipses: a diagonally shaded plate with a dark rim, then a cap
 * with a drop shadow, a vertical body gradient, a radial highlight and an outline. The pressed
 * flag p (0 or 1) shrinks the cap, tightens and lowers its shadow and dims the highlight, so the
 * switch looks pushed only while held.
 */
#include "editor/FootswitchButton.h"

#include <cmath>

FootswitchButton::FootswitchButton (const juce::String& name) : juce::Button (name) {}

void FootswitchButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const float p = shouldDrawButtonAsDown ? 1.0f : 0.0f;
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    const float a = width * 0.5f;

    // 1-2: plate and its rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd6d6d9), cx - 0.4f * a, cy - 0.5f * a,
                                             juce::Colour (0xff3c3c3f), cx + 0.5f * a, cy + 0.6f * a, true));
    g.fillEllipse (0.0f, 0.0f, width, height);
    g.setColour (juce::Colour (0x8c000000));
    // Inset by half the 1.5-pixel stroke so that the rim stays inside the bounds; jmax stops tiny
    // buttons from giving negative sizes.
    g.drawEllipse (0.75f, 0.75f, juce::jmax (width - 1.5f, 0.0f), juce::jmax (height - 1.5f, 0.0f), 1.5f);

    // 3: the cap.
    const float r = (0.8f - 0.06f * p) * a;
    // Example: a 100-pixel-wide button has a = 50, so r is 40 released and 37 pressed.
    const juce::Rectangle<float> cap (cx - r, cy - r, 2.0f * r, 2.0f * r);
    juce::Path capPath;
    capPath.addEllipse (cap);

    // 4: cap shadow (same API in JUCE 7 and JUCE 8).
    juce::DropShadow (juce::Colour (0x80000000), (int) (9.0f - 5.0f * p), { 0, (int) (3.0f - 2.0f * p) })
        .drawForPath (g, capPath);

    // 5: cap body.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffececee), cx, cy - r,
                                             juce::Colour (0xff8d8d91), cx, cy + r, false));
    g.fillEllipse (cap);

    // 6: cap highlight.
    const auto highlightAlpha = (juce::uint8) juce::roundToInt ((0.6f - 0.4f * p) * 255.0f);
    // Highlight alpha is 153 released and 51 pressed, fading from up and left of centre to clear
    // at the centre.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (highlightAlpha),
                                             cx - 0.3f * r, cy - 0.4f * r,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), cx, cy, true));
    g.fillEllipse (cap);

    // 7: cap outline.
    g.setColour (juce::Colour (0x66000000));
    g.drawEllipse (cap, 1.2f);
}
