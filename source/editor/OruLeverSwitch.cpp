#include "editor/OruLeverSwitch.h"

#include "editor/OruKnobLookAndFeel.h"

#include <cmath>

namespace veranto
{
namespace
{
// The knob's diameter relative to the length of its travel: the three-way knob leaves room for
// three stops in its slot, the two-way one fills more of its short slot.
float knobToTravelFor (OruLeverSwitch::Kind kind) noexcept
{
    return kind == OruLeverSwitch::Kind::threeWay ? 0.3f : 0.55f;
}

void drawSlot (juce::Graphics& g, juce::Rectangle<float> slot, float cornerRadius)
{
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (slot, cornerRadius);
    g.setColour (juce::Colour (0x99000000));
    g.drawRoundedRectangle (slot, cornerRadius, 1.2f);
}

// The knob in the circle inscribed in `knob` (a square), lit from the upper left like the panel's
// knobs: drop shadow, radial body, highlight and outline.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> knob)
{
    const float radius = knob.getWidth() * 0.5f;
    const auto centre = knob.getCentre();
    const auto rimPoint = [&] (float angle) {
        return juce::Point<float> { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    };
    const auto litRim = rimPoint (OruKnobLookAndFeel::lightDirection);
    const auto shadedRim = rimPoint (OruKnobLookAndFeel::oppositeDirection);

    juce::Path circle;
    circle.addEllipse (knob);

    // Same API in JUCE 7 and JUCE 8.
    juce::DropShadow (juce::Colour (0x80000000), 7, { 2, 3 }).drawForPath (g, circle);

    juce::ColourGradient body (juce::Colour (0xffd8d8da), litRim, juce::Colour (0xff58585a), shadedRim, true);
    body.addColour (0.5, juce::Colour (0xff9e9d9e));
    g.setGradientFill (body);
    g.fillEllipse (knob);

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0x8cffffff), litRim, juce::Colour (0x00ffffff), centre, true));
    g.fillEllipse (knob);

    g.setColour (juce::Colour (0x73000000));
    g.drawEllipse (knob, 1.2f);
}
} // namespace

OruLeverSwitch::OruLeverSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                                Kind leverKind)
    : OruPositionSwitch (apvts, parameterID,
                         leverKind == Kind::threeWay ? std::vector<int> { 0, 1, 2 } : std::vector<int> { 0, 1 },
                         leverKind == Kind::threeWay ? Axis::vertical : Axis::horizontal)
    , kind (leverKind)
{
}

juce::Rectangle<int> OruLeverSwitch::travelArea() const { return getLocalBounds().reduced (margin); }

bool OruLeverSwitch::hitTest (int x, int y) { return travelArea().contains (x, y); }

float OruLeverSwitch::getLeverTravel() const noexcept
{
    return (float) getPosition() / (float) (getNumPositions() - 1);
}

void OruLeverSwitch::paint (juce::Graphics& g)
{
    const auto travel = travelArea().toFloat();
    const bool vertical = getAxis() == Axis::vertical;
    const float start = (float) margin;
    const float along = vertical ? travel.getHeight() : travel.getWidth();
    const float across = vertical ? travel.getWidth() : travel.getHeight();

    const float diameter = juce::jmin (along * knobToTravelFor (kind), across * 0.92f);
    const float radius = diameter * 0.5f;
    const float slotWidth = juce::jmin (across * 0.5f, radius);
    const float middle = start + across * 0.5f;

    // A rectangle given along and across the lever's axis.
    const auto oriented = [vertical] (float alongPos, float acrossPos, float alongSize, float acrossSize)
    {
        return vertical ? juce::Rectangle<float> (acrossPos, alongPos, acrossSize, alongSize)
                        : juce::Rectangle<float> (alongPos, acrossPos, alongSize, acrossSize);
    };

    drawSlot (g, oriented (start, middle - slotWidth * 0.5f, along, slotWidth), slotWidth * 0.5f);
    drawKnob (g, oriented (start + (along - diameter) * getLeverTravel(), middle - radius, diameter, diameter));
}
} // namespace veranto
