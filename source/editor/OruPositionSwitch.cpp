#include "editor/OruPositionSwitch.h"

#include <algorithm>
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

OruPositionSwitch::OruPositionSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                                      std::vector<int> choices, Axis travelAxis)
    : choiceAtPosition (std::move (choices)),
      axis (travelAxis),
      attachment (lookUp (apvts, parameterID), [this] (float newChoice) { valueChanged (newChoice); }, nullptr)
{
    jassert (choiceAtPosition.size() >= 2);
    attachment.sendInitialUpdate();
}

void OruPositionSwitch::valueChanged (float newChoice)
{
    const int choice = juce::jlimit (0, getNumPositions() - 1, (int) std::lround (newChoice));
    const auto shown = std::find (choiceAtPosition.begin(), choiceAtPosition.end(), choice);
    position = shown != choiceAtPosition.end() ? (int) std::distance (choiceAtPosition.begin(), shown) : 0;
    repaint();
}

int OruPositionSwitch::positionUnder (juce::Point<int> point) const
{
    const auto area = travelArea();
    const bool vertical = axis == Axis::vertical;
    const int offset = vertical ? point.y - area.getY() : point.x - area.getX();
    const int length = vertical ? area.getHeight() : area.getWidth();
    const int zoneLength = juce::jmax (1, length / getNumPositions());
    return juce::jlimit (0, getNumPositions() - 1, offset / zoneLength);
}

int OruPositionSwitch::positionAfterClick() noexcept
{
    if (const int next = position + stepDirection; next >= 0 && next < getNumPositions())
        return next;

    stepDirection = -stepDirection;
    return position + stepDirection;
}

void OruPositionSwitch::moveTo (int newPosition)
{
    attachment.setValueAsPartOfGesture ((float) choiceAtPosition[(size_t) newPosition]);
}

void OruPositionSwitch::mouseDown (const juce::MouseEvent&)
{
    attachment.beginGesture();
    isDragging = false;
}

void OruPositionSwitch::mouseDrag (const juce::MouseEvent& e)
{
    // A drag event that reports no movement yet leaves the press a click.
    if (! isDragging && ! e.mouseWasDraggedSinceMouseDown())
        return;

    isDragging = true;
    moveTo (positionUnder (e.getPosition()));
}

void OruPositionSwitch::mouseUp (const juce::MouseEvent&)
{
    if (! isDragging)
        moveTo (positionAfterClick());

    attachment.endGesture();
}
