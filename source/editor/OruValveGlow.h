#pragma once

#include "editor/OruGlowBackdrop.h"

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
/** The valves' light: the lit front picture cross-faded over the panel as the input gain rises,
    and above 70 % of the input knob's travel a warm glow over the valve windows. Both follow the
    gain with a one-pole step per timer tick and a slight flicker.

    Repaints are limited to the glow repaint area: the box of pixels where the two front pictures
    differ (by 2 or more in any colour byte), joined with the outer glow ellipse grown by 3, then
    grown by 2 and clipped to the panel. A change below 2/255 in both glow values is not painted.
    A repaint of that area alone takes both pictures from a backdrop scaled once per window size.
*/
class OruValveGlow
{
public:
    // The two front pictures; null or mismatched pictures give no difference box.
    OruValveGlow (const juce::Image& frontPicture, juce::Image litFrontPicture);

    // At once at the gain's level, without easing in.
    void startAt (float inGainDb) noexcept;

    // One timer tick towards the gain's level, with the flicker.
    void advance (float inGainDb) noexcept;

    // True when the glow moved visibly since it was last painted; it then counts as painted.
    bool takeVisibleChange() noexcept;

    // True when no further tick can change what is painted while the gain stays where it is.
    bool isAtRest() const noexcept;

    /** The front picture and the lit one over it, from the backdrop scaled for canvasToDevice (the
        canvas's design units to g's pixels, up to whole pixels), when g's clip lies inside the
        repaint area; otherwise nothing, returning false. */
    bool paintPicturesFromBackdrop (juce::Graphics& g, const juce::AffineTransform& canvasToDevice);

    // The lit picture over the front picture; bounds is the panel.
    void paintLitPicture (juce::Graphics& g, juce::Rectangle<float> bounds) const;

    // The warm glow over the valve windows.
    void paintHotGlow (juce::Graphics& g) const;

    // What to repaint when the glow changes, given the whole panel.
    juce::Rectangle<int> areaToRepaint (juce::Rectangle<int> wholePanel) const noexcept;

    float getValveGlow() const noexcept { return valveGlow; }
    float getHotGlow() const noexcept { return hotGlow; }
    juce::Rectangle<int> getRepaintArea() const noexcept { return repaintArea; }
    bool usesRepaintArea() const noexcept { return useRepaintArea; }
    const OruGlowBackdrop& getBackdrop() const noexcept { return backdrop; }
    const juce::Image& getLitPicture() const noexcept { return litPicture; }

    // How strongly the lit picture shows over the front one now, 0..1.
    float litOpacity() const noexcept;

    static juce::Rectangle<int> findDifferenceBox (const juce::Image& first, const juce::Image& second);
    static juce::Rectangle<int> repaintAreaFor (juce::Rectangle<int> differenceBox);
    // Below 85 % of the panel; a larger area is not worth tracking.
    static bool isUsableRepaintArea (juce::Rectangle<int> area) noexcept;

private:
    juce::Image litPicture;
    float valveTarget = 0.0f, hotTarget = 0.0f; // where the gain puts them, 0..1
    float valveLevel = 0.0f, hotLevel = 0.0f; // eased towards the targets, 0..1
    float valveGlow = 0.0f, hotGlow = 0.0f; // with the flicker, 0..1
    float flickerPhase = 0.0f; // radians
    float lastPaintedValveGlow = -1.0f, lastPaintedHotGlow = -1.0f;
    juce::Rectangle<int> repaintArea;
    bool useRepaintArea = false;
    OruGlowBackdrop backdrop;
};
} // namespace veranto
