/*
 * Drives a panel switch with a few positions from a choice parameter. Input turns a position into
 * its choice and writes it through the ParameterAttachment, and the shown position changes only
 * when the attachment calls back with the new value. A mouse press holds one host gesture from
 * mouseDown to mouseUp, while keys, menu picks and screen reader actions each open and close their
 * own gesture through moveToAsGesture. The choiceAtPosition table maps positions to choices and
 * positionOf inverts it. Clicks, keys and the press action share stepDirection, so repeated steps
 * sweep to one end and back.
 */
#include "editor/OruPositionSwitch.h"

#include "editor/OruKeyboardStep.h"
#include "editor/OruTypedValueParser.h"
#include "processor/Controls.h"

#include <algorithm>
#include <cmath>

namespace veranto
{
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
    : parameter (lookUp (apvts, parameterID))
    , choiceAtPosition (std::move (choices))
    , axis (travelAxis)
    , attachment (
          parameter, [this] (float newChoice) { valueChanged (newChoice); }, nullptr)
{
    jassert (choiceAtPosition.size() >= 2);
    setWantsKeyboardFocus (true);
    setTitle (parameter.getName (100));
    // Pulls the current value through valueChanged so that the first paint already shows the right
    // position.
    attachment.sendInitialUpdate();
}

void OruPositionSwitch::valueChanged (float newChoice)
{
    // The attachment passes the denormalised value, so rounding keeps a float such as 1.9998 at
    // choice 2, and the clamp holds it within the position count.
    const int choice = juce::jlimit (0, getNumPositions() - 1, (int) std::lround (newChoice));
    // A choice that no position shows gives -1 from positionOf, and the switch then falls back to
    // the first position.
    const int newPosition = juce::jmax (0, positionOf (choice));
    const bool moved = newPosition != position;
    position = newPosition;
    repaint();

    // Screen readers are told only when the shown position actually moved, not on every repaint.
    if (auto* handler = moved ? getAccessibilityHandler() : nullptr)
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

juce::String OruPositionSwitch::getTextForChoice (int choice) const
{
    // getText takes a 0 to 1 value, so the choice index is normalised first; 100 caps the text
    // length.
    return parameter.getText (parameter.convertTo0to1 ((float) choice), 100);
}

juce::PopupMenu OruPositionSwitch::makeChoiceMenu() const
{
    juce::PopupMenu menu;
    for (int choice = 0; choice < getNumPositions(); ++choice)
        menu.addItem (choice + 1, getTextForChoice (choice), true, choice == getChoice());
    return menu;
}

void OruPositionSwitch::chooseAsGesture (int choice)
{
    // A choice that no position shows is ignored, so a menu pick or a typed value cannot move the
    // switch to it.
    if (const int shownAt = positionOf (choice); shownAt >= 0)
        moveToAsGesture (shownAt);
}

int OruPositionSwitch::positionOf (int choice) const noexcept
{
    const auto shown = std::find (choiceAtPosition.begin(), choiceAtPosition.end(), choice);
    return shown != choiceAtPosition.end() ? (int) std::distance (choiceAtPosition.begin(), shown) : -1;
}

int OruPositionSwitch::positionUnder (juce::Point<int> point) const
{
    const auto area = travelArea();
    const bool vertical = axis == Axis::vertical;
    const int offset = vertical ? point.y - area.getY() : point.x - area.getX();
    const int length = vertical ? area.getHeight() : area.getWidth();
    // Each position gets an equal zone of the travel length, at least 1 pixel so the division
    // below never divides by zero. For example, 90 px over 3 positions gives 30 px zones, so an
    // offset of 65 lands in position 2, and offsets beyond either end clamp to the first or last
    // position.
    const int zoneLength = juce::jmax (1, length / getNumPositions());
    return juce::jlimit (0, getNumPositions() - 1, offset / zoneLength);
}

int OruPositionSwitch::positionAfterClick() noexcept
{
    // While the next position exists, the step keeps its current direction.
    if (const int next = position + stepDirection; next >= 0 && next < getNumPositions())
        return next;

    // At an end the direction flips and the step goes the other way. For example, with 3
    // positions, position 0 and direction -1, next is -1, so the direction becomes +1 and the
    // result is 1.
    stepDirection = -stepDirection;
    return position + stepDirection;
}

void OruPositionSwitch::moveTo (int newPosition)
{
    // The caller must pass a valid position and must have begun a gesture; the choice is written,
    // and the display follows only through valueChanged.
    attachment.setValueAsPartOfGesture ((float) choiceAtPosition[(size_t) newPosition]);
}

void OruPositionSwitch::moveToAsGesture (int newPosition)
{
    attachment.beginGesture();
    // Clamping here lets an arrow key or a step push past an end without indexing outside
    // choiceAtPosition.
    moveTo (juce::jlimit (0, getNumPositions() - 1, newPosition));
    attachment.endGesture();
}

bool OruPositionSwitch::keyPressed (const juce::KeyPress& key)
{
    // The first position is at the top or the left: Up moves towards it.
    const auto step = OruKeyboardStep::forKey (key, false);
    switch (step.kind)
    {
        // The step's sign picks the direction, and moveToAsGesture clamps the result at the ends.
        case OruKeyboardStep::Kind::move: moveToAsGesture (position + step.steps); return true;
        case OruKeyboardStep::Kind::toStart: moveToAsGesture (0); return true;
        case OruKeyboardStep::Kind::toEnd: moveToAsGesture (getNumPositions() - 1); return true;
        // Return and Space take the click's bouncing step and share its direction.
        case OruKeyboardStep::Kind::activate: moveToAsGesture (positionAfterClick()); return true;
        case OruKeyboardStep::Kind::toDefault:
        case OruKeyboardStep::Kind::none: break;
    }
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> OruPositionSwitch::createAccessibilityHandler()
{
    // The choice by its name, or by its number.
    struct ChoiceValue : juce::AccessibilityTextValueInterface
    {
        explicit ChoiceValue (OruPositionSwitch& owner)
            : control (owner)
        {
        }

        bool isReadOnly() const override { return false; }
        juce::String getCurrentValueAsString() const override { return control.getChoiceText(); }

        // Read as typed into the panel's value field: a text it cannot be sure of changes nothing.
        void setValueAsString (const juce::String& text) override
        {
            // The parameter ID finds the Controls row the parser needs; an unknown ID or an
            // unreadable text leaves the switch as it is.
            if (const auto* row = Controls::find (control.parameter.getParameterID().toStdString()))
                if (const auto choice = OruTypedValueParser (*row).parse (text))
                    control.chooseAsGesture ((int) *choice);
        }

        OruPositionSwitch& control;
    };

    auto showMenu = [this]
    {
        // The menu is shown asynchronously, so its callback may run after the switch is gone; the
        // SafePointer covers that case.
        makeChoiceMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                        [safe = juce::Component::SafePointer<OruPositionSwitch> (this)] (int item)
                                        {
                                            // An item of 0 means the menu was dismissed without a
                                            // pick.
                                            if (safe != nullptr && item > 0)
                                                safe->chooseAsGesture (item - 1);
                                        });
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, [this] { moveToAsGesture (positionAfterClick()); })
            .addAction (juce::AccessibilityActionType::showMenu, std::move (showMenu)),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ChoiceValue> (*this) });
}

void OruPositionSwitch::mouseDown (const juce::MouseEvent& e)
{
    // A right click opens the control's menu (OruControlMenu); the switch stays as it is.
    menuPress = e.mods.isPopupMenu();
    if (menuPress)
        return;

    // The gesture stays open for the whole press, so a drag across several zones reaches the host
    // as one change.
    attachment.beginGesture();
    isDragging = false;
}

void OruPositionSwitch::mouseDrag (const juce::MouseEvent& e)
{
    // A drag event that reports no movement yet leaves the press a click.
    if (menuPress || (! isDragging && ! e.mouseWasDraggedSinceMouseDown()))
        return;

    isDragging = true;
    // Once dragging has started, every event moves to the zone under the pointer, even back to
    // where the press began.
    moveTo (positionUnder (e.getPosition()));
}

void OruPositionSwitch::mouseUp (const juce::MouseEvent&)
{
    if (menuPress)
        return;

    // A press without a drag counts as a click and takes one bounced step.
    if (! isDragging)
        moveTo (positionAfterClick());

    // Closes the gesture that mouseDown opened.
    attachment.endGesture();
}
} // namespace veranto
