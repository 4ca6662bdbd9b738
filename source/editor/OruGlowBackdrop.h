#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
/** The two front pictures under an area the canvas repaints alone (the glow's, the logo's),
    scaled once to the window's pixels, so that a repaint of that area copies and blends them
    instead of scaling the 1200 x 900 pictures again. They are scaled anew when the canvas is
    drawn at another size.

    Scaled here as a whole repaint of the canvas scales them, the pixels are those it draws, within
    one step where the renderer's interpolation starts afresh at the edge of a smaller repaint.
*/
class OruGlowBackdrop
{
public:
    // The pictures as the canvas stretches them over the panel; `area` in design units.
    OruGlowBackdrop (juce::Image frontPicture, juce::Image litPicture, juce::Rectangle<int> area);

    /** The front picture, and over it the lit one at `litOpacity` (none at 0), when everything g
        may draw lies inside the area. canvasToDevice maps the canvas's design units to the pixels
        g draws on, up to whole pixels; when g draws at another scale, or its clip reaches outside
        the area, nothing is painted and the result is false.
    */
    bool paint (juce::Graphics& g, const juce::AffineTransform& canvasToDevice, float litOpacity);

    // How often the pictures have been scaled.
    int getScalings() const noexcept { return scalings; }

    // Design units around the area that the scaled pictures also cover: a clip that rounds the
    // area out to whole pixels stays inside.
    static constexpr int margin = 8;

private:
    bool covers (const juce::Graphics& g, const juce::AffineTransform& canvasToDevice) const;
    void scaleFor (const juce::AffineTransform& canvasToDevice);
    juce::Image scaled (const juce::Image& picture, const juce::AffineTransform& canvasToDevice) const;
    void draw (juce::Graphics& g, const juce::Image& scaled, const juce::AffineTransform& canvasToDevice) const;

    const juce::Image front, lit;
    const juce::Rectangle<int> area;

    juce::AffineTransform scaledFor;
    juce::Rectangle<int> pixels; // the scaled area in device pixels of scaledFor
    juce::Image scaledFront, scaledLit;
    int scalings = 0;
};
} // namespace veranto
