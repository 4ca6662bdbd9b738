/*
 * Binds a three-position lever directly to a parameter through a ParameterAttachment. Mouse input
 * writes the index values 0 to 2, and the value callback sets selectedIndex and the lever's drawn
 * fraction. One press is one host gesture from mouseDown to mouseUp: a click steps in a bouncing
 * direction, and a drag picks a third of the height inside the margin.
 */
#include "editor/OruToggleSwitch.h"

#include "editor/LeverDrawing.h"

#include <cmath>

namespace
{
juce::RangedAudioParameter& lookUp (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* parameter = apvts.getParameter (id);
    jassert (parameter != nullptr); // the canvas only builds switches for parameters that exist
    return *parameter;
}
} // namespace

OruToggleSwitch::OruToggleSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID)
    : attachment (lookUp (apvts, parameterID), [this] (float v) { valueChanged (v); }, nullptr)
{
    attachment.sendInitialUpdate();
}

void OruToggleSwitch::valueChanged (float newValue)
{
    // The value is rounded and clamped to 0 to 2; the lever's fraction is half the index, so 0, 1
    // and 2 draw at the top, middle and bottom.
    selectedIndex = juce::jlimit (0, 2, (int) std::lround (newValue));
    leverPosition = (float) selectedIndex * 0.5f;
    repaint();
}

bool OruToggleSwitch::hitTest (int x, int y)
{
    // Presses in the margin band fall through to what lies behind; jmax leaves an empty area when
    // the switch is narrower than twice the margin.
    return x >= margin && y >= margin
        && x < juce::jmax (getWidth() - margin, margin)
        && y < juce::jmax (getHeight() - margin, margin);
}

int OruToggleSwitch::zoneAt (const juce::MouseEvent& e) const noexcept
{
    // For example, a height of 76 leaves 60 px inside the margins, or 20 px per zone, so y 50
    // gives (50 - 8) / 20 = 2, the bottom.
    const int zoneHeight = juce::jmax (1, (getHeight() - 2 * margin) / 3);
    return juce::jlimit (0, 2, (e.y - margin) / zoneHeight);
}

void OruToggleSwitch::mouseDown (const juce::MouseEvent&)
{
    attachment.beginGesture();
    isDragging = false;
}

void OruToggleSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragging && ! e.mouseWasDraggedSinceMouseDown())
        return;

    isDragging = true;
    attachment.setValueAsPartOfGesture ((float) zoneAt (e));
}

void OruToggleSwitch::mouseUp (const juce::MouseEvent&)
{
    if (! isDragging)
    {
        int next = selectedIndex + stepDirection;
        // Past the bottom the direction turns upward and the lever goes to the middle; past the
        // top it turns downward the same way.
        if (next > 2)
        {
            stepDirection = -1;
            next = 1;
        }
        else if (next < 0)
        {
            stepDirection = 1;
            next = 1;
        }
        // selectedIndex follows through the value callback.
        attachment.setValueAsPartOfGesture ((float) next);
    }

    attachment.endGesture();
}

void OruToggleSwitch::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (getWidth() - 2 * margin, 0);
    const float h = (float) juce::jmax (getHeight() - 2 * margin, 0);
    const float m = (float) margin;

    const float diameter = juce::jmin (h * 0.3f, w * 0.92f);
    const float r = diameter * 0.5f;
    const float s = juce::jmin (w * 0.5f, r);

    LeverDrawing::drawSlot (g, { m + w * 0.5f - s * 0.5f, m, s, h }, s * 0.5f);
    // The knob travels the slot's height minus its diameter, scaled by leverPosition.
    LeverDrawing::drawKnob (g, { m + w * 0.5f - r, m + (h - diameter) * leverPosition, diameter, diameter });
}
