/*
 * Drives the valves' light from the input gain: each tick eases two 0..1 levels towards targets
 * taken from the gain, multiplies both by one shared flicker, and reports whether the result moved
 * visibly since the last paint. Construction finds the box where the plain and lit front pictures
 * differ, joins it with the outer glow ellipse, and keeps that as the repaint area only while it
 * covers under 85 % of the panel; the backdrop gets that area or an empty one. Callers use startAt
 * once, then advance per tick, then takeVisibleChange to decide on a repaint, while isAtRest says
 * when further ticks at the same gain can no longer change the picture.
 */
#include "editor/OruValveGlow.h"

#include "editor/OruAlphaByte.h"
#include "editor/OruPanelGeometry.h"
#include "processor/Controls.h"

#include <cmath>

namespace veranto
{
namespace
{
constexpr float visibleChange = 2.0f / 255; // a smaller change of either glow is invisible
constexpr float easingPerTick = 0.14f; // one-pole step (about 0.22 s at 30 ticks per second)
constexpr float flickerPhaseStep = 0.06f; // radians per tick
// Both flicker sines (at 2 and 5.3 times the phase) repeat after 20 pi.
constexpr float flickerPhaseWrap = (float) (20.0 * juce::MathConstants<double>::pi);
// Glows at or below this paint nothing: no lit picture and no hot glow.
constexpr float opacityThreshold = 0.001f;
// The flicker scales the glow by 1 + 0.015 sin (2 phase) + 0.008 sin (5.3 phase).
constexpr float flickerDepth2 = 0.015f, flickerDepth53 = 0.008f;
// The most the flicker moves the glow either way, with room for rounding.
constexpr float flickerBound = flickerDepth2 + flickerDepth53 + 1e-4f;

// The valves follow the input knob's whole travel; the hot glow its last 30 %.
constexpr float inGainLowDb = Controls::inGain.minimum;
constexpr float inGainHighDb = Controls::inGain.maximum;
// The hot target is 0 up to 70 % of the knob's travel and climbs linearly to 1 at the maximum.
constexpr float hotGlowStartDb = inGainLowDb + 0.7f * (inGainHighDb - inGainLowDb);

constexpr double maxRepaintShare = 0.85; // of the panel's area

// Half the width of the outer glow ellipse, relative to the width of the valve windows.
constexpr float glowRadiusFactor = 0.425f;

float valveTargetFor (float inGainDb) noexcept
{
    // Linear over the knob's whole travel, clamped: halfway along gives 0.5.
    return juce::jlimit (0.0f, 1.0f, (inGainDb - inGainLowDb) / (inGainHighDb - inGainLowDb));
}

float hotTargetFor (float inGainDb) noexcept
{
    // At 85 % of the travel this gives (0.85 - 0.7) / 0.3 = 0.5.
    return juce::jlimit (0.0f, 1.0f, (inGainDb - hotGlowStartDb) / (inGainHighDb - hotGlowStartDb));
}

juce::Colour glowColour (int red, int green, int blue, float alpha) noexcept
{
    return juce::Colour ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, OruAlphaByte::of (alpha));
}

float glowRadius() noexcept { return glowRadiusFactor * OruPanelGeometry::valveWindows.toFloat().getWidth(); }

juce::Rectangle<float> outerGlowEllipse() noexcept
{
    const float radius = glowRadius();
    const auto centre = OruPanelGeometry::valveWindows.toFloat().getCentre();
    // The ellipse is centred on the valve windows, 3.6 r wide and 2.6 r high, with r being 0.425
    // of the windows' width. The outer gradient and the repaint area both depend on it.
    return { centre.x - 1.8f * radius, centre.y - 1.3f * radius, 3.6f * radius, 2.6f * radius };
}

// Whether two pixels differ by 2 or more in any of their colour bytes (the first three).
bool differsVisibly (const juce::uint8* firstPixel, const juce::uint8* secondPixel) noexcept
{
    // The fourth byte, alpha in a four-byte pixel, is never compared.
    for (int byte = 0; byte < 3; ++byte)
        if (std::abs ((int) firstPixel[byte] - (int) secondPixel[byte]) >= 2)
            return true;
    return false;
}
} // namespace

// Initialisation runs in the header's declaration order: litPicture is moved in first, so the box
// is computed from the member. repaintArea and useRepaintArea must be set before backdrop, which
// reads them.
OruValveGlow::OruValveGlow (const juce::Image& frontPicture, juce::Image litFrontPicture)
    : litPicture (std::move (litFrontPicture))
    , repaintArea (repaintAreaFor (findDifferenceBox (frontPicture, litPicture)))
    , useRepaintArea (isUsableRepaintArea (repaintArea))
    , backdrop (frontPicture, litPicture, useRepaintArea ? repaintArea : juce::Rectangle<int>())
{
}

void OruValveGlow::startAt (float inGainDb) noexcept
{
    // Level, glow and target are set equal, so there is no easing in and no flicker until the
    // first advance. lastPainted still holds -1 from construction, so the first takeVisibleChange
    // returns true.
    valveLevel = valveGlow = valveTarget = valveTargetFor (inGainDb);
    hotLevel = hotGlow = hotTarget = hotTargetFor (inGainDb);
}

void OruValveGlow::advance (float inGainDb) noexcept
{
    valveTarget = valveTargetFor (inGainDb);
    hotTarget = hotTargetFor (inGainDb);

    flickerPhase += flickerPhaseStep;
    // One-pole step: each tick closes 14 % of the remaining gap, so after 10 ticks 0.86^10 ≈ 22 %
    // of a jump is left.
    valveLevel += (valveTarget - valveLevel) * easingPerTick;
    // Wrapping at 20 π causes no jump, because 2 × 20 π is 20 whole turns and 5.3 × 20 π is 53.
    if (flickerPhase >= flickerPhaseWrap)
        flickerPhase -= flickerPhaseWrap;

    const float flicker =
        1.0f + flickerDepth2 * std::sin (2.0f * flickerPhase) + flickerDepth53 * std::sin (5.3f * flickerPhase);
    // The flicker lies within 1 ± 0.023 and can push a full level past 1, so the result is
    // clamped.
    valveGlow = juce::jlimit (0.0f, 1.0f, valveLevel * flicker);

    hotLevel += (hotTarget - hotLevel) * easingPerTick;
    hotGlow = juce::jlimit (0.0f, 1.0f, hotLevel * flicker);
}

bool OruValveGlow::takeVisibleChange() noexcept
{
    // A repaint is due if either glow moved by 2/255. lastPainted changes only when this returns
    // true, so slow drift adds up until it crosses that step.
    if (std::abs (valveGlow - lastPaintedValveGlow) < visibleChange
        && std::abs (hotGlow - lastPaintedHotGlow) < visibleChange)
        return false;

    lastPaintedValveGlow = valveGlow;
    lastPaintedHotGlow = hotGlow;
    return true;
}

juce::Rectangle<int> OruValveGlow::areaToRepaint (juce::Rectangle<int> wholePanel) const noexcept
{
    return useRepaintArea ? repaintArea : wholePanel;
}

bool OruValveGlow::isAtRest() const noexcept
{
    // Whether every glow the level can still take on its way to the target, with any flicker,
    // stays less than a visible change away from what was painted last.
    const auto settled = [] (float level, float target, float lastPainted)
    {
        // The eased level only moves between its current value and the target, so these bounds
        // enclose every glow still reachable with any flicker. The flicker alone spans 0.046 ×
        // level, so both levels must be below about 0.34 to fit inside ±2/255 and count as at
        // rest.
        const float lowest = juce::jmax (0.0f, juce::jmin (level, target) * (1.0f - flickerBound));
        const float highest = juce::jmin (1.0f, juce::jmax (level, target) * (1.0f + flickerBound));
        return highest - lastPainted < visibleChange && lastPainted - lowest < visibleChange;
    };
    return settled (valveLevel, valveTarget, lastPaintedValveGlow) && settled (hotLevel, hotTarget, lastPaintedHotGlow);
}

bool OruValveGlow::paintPicturesFromBackdrop (juce::Graphics& g, const juce::AffineTransform& canvasToDevice)
{
    return backdrop.paint (g, canvasToDevice, litOpacity());
}

void OruValveGlow::paintLitPicture (juce::Graphics& g, juce::Rectangle<float> bounds) const
{
    if (const float opacity = litOpacity(); opacity > 0.0f)
    {
        g.setOpacity (opacity);
        g.drawImage (litPicture, bounds, juce::RectanglePlacement::stretchToFit);
        // The opacity is reset so that whatever g draws next is not faded.
        g.setOpacity (1.0f);
    }
}

float OruValveGlow::litOpacity() const noexcept
{
    // An invalid lit picture gives 0, so neither paintLitPicture nor the backdrop shows it.
    return litPicture.isValid() && valveGlow > opacityThreshold ? juce::jlimit (0.0f, 1.0f, valveGlow) : 0.0f;
}

void OruValveGlow::paintHotGlow (juce::Graphics& g) const
{
    if (hotGlow <= opacityThreshold)
        return;

    const float radius = glowRadius();
    const auto centre = OruPanelGeometry::valveWindows.toFloat().getCentre();

    // Radial gradient, amber at hotGlow × 0.11 in the centre, passing a deeper stop at 0.4 and
    // fading to clear at radius r. The smaller 2.2 r by 1.6 r ellipse clips it.
    juce::ColourGradient inner (glowColour (255, 179, 71, hotGlow * 0.11f), centre.x, centre.y,
                                glowColour (255, 179, 71, 0.0f), centre.x, centre.y - radius, true);
    inner.addColour (0.4, glowColour (255, 140, 26, hotGlow * 0.07f));
    g.setGradientFill (inner);
    g.fillEllipse (centre.x - 1.1f * radius, centre.y - 0.8f * radius, 2.2f * radius, 1.6f * radius);

    // The fade reaches 1.8 r, the outer ellipse's half-width, which repaintAreaFor covers.
    juce::ColourGradient outer (glowColour (255, 157, 61, hotGlow * 0.04f), centre.x, centre.y,
                                glowColour (255, 157, 61, 0.0f), centre.x, centre.y - 1.8f * radius, true);
    g.setGradientFill (outer);
    g.fillEllipse (outerGlowEllipse());
}

//==============================================================================
juce::Rectangle<int> OruValveGlow::findDifferenceBox (const juce::Image& first, const juce::Image& second)
{
    // No box here leaves the repaint area to the glow ellipse alone.
    if (! first.isValid() || ! second.isValid() || first.getBounds() != second.getBounds())
        return {};

    const juce::Image::BitmapData firstPixels (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData secondPixels (second, juce::Image::BitmapData::readOnly);

    // Only the first three bytes of each pixel are compared, so both need at least three.
    if (firstPixels.pixelStride < 3 || secondPixels.pixelStride < 3)
        return {};

    // minX starts past the last column so any hit lowers it. maxX of -1 marks that nothing
    // differed, which is checked below.
    int minX = first.getWidth(), maxX = -1, minY = -1, maxY = -1;

    for (int y = 0; y < first.getHeight(); ++y)
    {
        const auto* firstRow = firstPixels.getLinePointer (y);
        const auto* secondRow = secondPixels.getLinePointer (y);
        bool rowDiffers = false;

        for (int x = 0; x < first.getWidth(); ++x)
        {
            if (differsVisibly (firstRow + x * firstPixels.pixelStride, secondRow + x * secondPixels.pixelStride))
            {
                rowDiffers = true;
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
            }
        }

        if (rowDiffers)
        {
            if (minY < 0)
                minY = y;
            maxY = y;
        }
    }

    if (maxX < 0)
        return {};

    // The bounds are inclusive, hence the + 1: differing columns 10..12 give a width of 3.
    return { minX, minY, maxX - minX + 1, maxY - minY + 1 };
}

juce::Rectangle<int> OruValveGlow::repaintAreaFor (juce::Rectangle<int> differenceBox)
{
    const auto glowBox = outerGlowEllipse().getSmallestIntegerContainer().expanded (3);

    juce::Rectangle<int> joined;
    if (differenceBox.isEmpty())
        joined = glowBox;
    else if (glowBox.isEmpty())
        joined = differenceBox;
    else
        joined = glowBox.getUnion (differenceBox);

    // Clipping to the design panel can leave an empty area, which isUsableRepaintArea rejects.
    return joined.expanded (2).getIntersection (
        { 0, 0, OruPanelGeometry::designWidth, OruPanelGeometry::designHeight });
}

bool OruValveGlow::isUsableRepaintArea (juce::Rectangle<int> area) noexcept
{
    const auto panelArea = (double) OruPanelGeometry::designWidth * OruPanelGeometry::designHeight;
    // The product is taken in double. An area at or above 85 % makes areaToRepaint return the
    // whole panel and hands the backdrop an empty rectangle.
    return area.getWidth() > 0 && area.getHeight() > 0
           && (double) area.getWidth() * area.getHeight() < maxRepaintShare * panelArea;
}
} // namespace veranto
