/*
 * Ties a two-position lever to a parameter through juce::ParameterAttachment. Parameter changes
 * arrive in valueChanged, which rounds the value to 0 or 1, moves the lever and repaints. A mouse
 * press opens a host gesture, a drag or a plain click sets the value inside it, and mouseUp closes
 * it. paint draws the slot, then the knob, with LeverDrawing.
 */
#include "editor/OruCompRoutingSwitch.h"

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

OruCompRoutingSwitch::OruCompRoutingSwitch (juce::AudioProcessorValueTreeState& apvts,
                                            const juce::String& parameterID)
    : attachment (lookUp (apvts, parameterID), [this] (float v) { valueChanged (v); }, nullptr)
{
    // Pulls the parameter's current value through valueChanged once, so the lever does not keep
    // its default position of 1 when the parameter starts at 0.
    attachment.sendInitialUpdate();
}

void OruCompRoutingSwitch::valueChanged (float newValue)
{
    // Rounding is half away from zero and the result is clamped: 0.4 gives 0, 0.5 and 0.9 give 1,
    // and 3.0 gives 1.
    selectedIndex = juce::jlimit (0, 1, (int) std::lround (newValue));
    leverPosition = (float) selectedIndex;
    repaint();
}

bool OruCompRoutingSwitch::hitTest (int x, int y)
{
    // Only the area inside the margin takes the mouse. jmax keeps each bound at least margin, so a
    // component 16 px or smaller takes no hits at all.
    return x >= margin && y >= margin
        && x < juce::jmax (getWidth() - margin, margin)
        && y < juce::jmax (getHeight() - margin, margin);
}

int OruCompRoutingSwitch::zoneAt (const juce::MouseEvent& e) const noexcept
{
    // Example: a width of 116 gives zones 50 wide. x = 70 gives (70 - 8) / 50 = 1.24, so zone 1. x
    // = 5 gives -0.06, which truncates to 0. When there is no width left, the current choice is
    // kept.
    const double zoneWidth = (double) (getWidth() - 2 * margin) * 0.5;
    if (zoneWidth <= 0.0)
        return selectedIndex;
    return juce::jlimit (0, 1, (int) ((double) (e.x - margin) / zoneWidth));
}

void OruCompRoutingSwitch::mouseDown (const juce::MouseEvent&)
{
    attachment.beginGesture();
    isDragging = false;
}

void OruCompRoutingSwitch::mouseDrag (const juce::MouseEvent& e)
{
    // A press is not a drag until JUCE reports movement. Once dragging has begun, every later
    // event follows the pointer.
    if (! isDragging && ! e.mouseWasDraggedSinceMouseDown())
        return;

    isDragging = true;
    selectedIndex = zoneAt (e);
    attachment.setValueAsPartOfGesture ((float) selectedIndex);
}

void OruCompRoutingSwitch::mouseUp (const juce::MouseEvent&)
{
    if (! isDragging)
    {
        // A press without a drag flips the lever: 0 becomes 1 and 1 becomes 0.
        selectedIndex = juce::jlimit (0, 1, 1 - selectedIndex);
        attachment.setValueAsPartOfGesture ((float) selectedIndex);
    }

    attachment.endGesture();
}

void OruCompRoutingSwitch::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (getWidth() - 2 * margin, 0);
    const float h = (float) juce::jmax (getHeight() - 2 * margin, 0);
    const float m = (float) margin;

    // The knob's diameter is the smaller of 55% of the inner width and 92% of the inner height.
    // The slot is at most half the height and never thicker than the knob's radius.
    const float diameter = juce::jmin (w * 0.55f, h * 0.92f);
    const float r = diameter * 0.5f;
    const float s = juce::jmin (h * 0.5f, r);

    LeverDrawing::drawSlot (g, { m, m + h * 0.5f - s * 0.5f, w, s }, s * 0.5f);
    // The knob's left edge runs from the margin at position 0 to m + w - diameter at position 1,
    // so at either end the knob stays inside the slot.
    LeverDrawing::drawKnob (g, { m + (w - diameter) * leverPosition, m + h * 0.5f - r, diameter, diameter });
}
