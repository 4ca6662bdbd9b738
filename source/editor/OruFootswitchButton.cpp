/*
 * Implements the panel's round footswitch: mouse presses and Return or Space go through
 * juce::Button's click handling, except that a popup-menu press is kept from the button entirely,
 * so the switch neither moves nor toggles. Painting draws a lit metal plate and then a cap over
 * it. The cap's size, shadow and highlight follow only whether it is held down, never the toggle
 * state. For screen readers the handler reports a checkable toggle button whose value text is "On"
 * or "Off" and whose press and toggle actions both call triggerClick.
 */
#include "editor/OruFootswitchButton.h"

#include "editor/OruAlphaByte.h"
#include "editor/OruKeyboardStep.h"
#include "editor/OruReadOnlyTextValue.h"

namespace veranto
{
OruFootswitchButton::OruFootswitchButton (const juce::String& name)
    : juce::Button (name)
{
    // Without keyboard focus keyPressed is never called, so Return and Space could not toggle the
    // switch.
    setWantsKeyboardFocus (true);
}

std::unique_ptr<juce::AccessibilityHandler> OruFootswitchButton::createAccessibilityHandler()
{
    struct State : juce::AccessibilityHandler
    {
        // Both actions go through triggerClick, so an assistive press or toggle takes the same
        // path as a mouse click.
        explicit State (OruFootswitchButton& b)
            : juce::AccessibilityHandler (
                b, juce::AccessibilityRole::toggleButton,
                juce::AccessibilityActions()
                    .addAction (juce::AccessibilityActionType::press, [&b] { b.triggerClick(); })
                    .addAction (juce::AccessibilityActionType::toggle, [&b] { b.triggerClick(); }),
                Interfaces { std::make_unique<OruReadOnlyTextValue> (
                    [&b] { return juce::String (b.getToggleState() ? "On" : "Off"); }) })
            , button (b)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            // Checkable is always set and checked only while the toggle state is on, so a reader
            // announces the state as well as the value text.
            const auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
            return button.getToggleState() ? state.withChecked() : state;
        }

        const juce::Button& button;
    };

    return std::make_unique<State> (*this);
}

bool OruFootswitchButton::keyPressed (const juce::KeyPress& key)
{
    // Modifiers are not checked, so Shift+Space also clicks; a disabled switch returns false and
    // leaves the key unhandled.
    if (isEnabled() && OruKeyboardStep::isActivateKey (key))
    {
        triggerClick();
        return true;
    }
    return false;
}

void OruFootswitchButton::mouseDown (const juce::MouseEvent& e)
{
    // The choice is made once per press, and the drag and up below skip juce::Button exactly when
    // the down did, so the button never sees half a press.
    menuPress = e.mods.isPopupMenu();
    if (! menuPress)
        juce::Button::mouseDown (e);
}

void OruFootswitchButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Button::mouseDrag (e);
}

void OruFootswitchButton::mouseUp (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Button::mouseUp (e);
}

void OruFootswitchButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The highlighted flag is ignored, so hovering does not change the look.
    drawPlate (g);
    drawCap (g, shouldDrawButtonAsDown);
}

// The metal plate under the cap, lit from the upper left, and its rim.
void OruFootswitchButton::drawPlate (juce::Graphics& g) const
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float centreX = width * 0.5f;
    const float centreY = height * 0.5f;
    // The gradient radius comes from the width alone, while the ellipse fills the full bounds.
    const float plateRadius = width * 0.5f;

    // Radial gradient from a light point up-left of centre to a dark one down-right; at width 100
    // the light point sits at (30, 25) and the dark one at (75, 80).
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd6d6d9), centreX - 0.4f * plateRadius,
                                             centreY - 0.5f * plateRadius, juce::Colour (0xff3c3c3f),
                                             centreX + 0.5f * plateRadius, centreY + 0.6f * plateRadius, true));
    g.fillEllipse (0.0f, 0.0f, width, height);
    g.setColour (juce::Colour (0x8c000000));
    // The stroke is inset by half its 1.5 thickness so the rim stays inside the bounds; jmax keeps
    // the size from going negative on a tiny component.
    g.drawEllipse (0.75f, 0.75f, juce::jmax (width - 1.5f, 0.0f), juce::jmax (height - 1.5f, 0.0f), 1.5f);
}

// The cap: held down it shrinks a little and sinks towards the plate, so its shadow tightens
// and its highlight dims.
void OruFootswitchButton::drawCap (juce::Graphics& g, bool pressed) const
{
    const float depth = pressed ? 1.0f : 0.0f;
    const float centreX = (float) getWidth() * 0.5f;
    const float centreY = (float) getHeight() * 0.5f;
    const float plateRadius = (float) getWidth() * 0.5f;

    // With a plate radius of 50 the cap radius is 40 released and 37 held.
    const float capRadius = (0.8f - 0.06f * depth) * plateRadius;
    const juce::Rectangle<float> cap (centreX - capRadius, centreY - capRadius, 2.0f * capRadius, 2.0f * capRadius);
    // The drop shadow is cast from this path: blur 9 with offset 3 released, 4 with offset 1 held,
    // so the held cap looks closer to the plate.
    juce::Path capPath;
    capPath.addEllipse (cap);

    // Same API in JUCE 7 and JUCE 8.
    juce::DropShadow (juce::Colour (0x80000000), (int) (9.0f - 5.0f * depth), { 0, (int) (3.0f - 2.0f * depth) })
        .drawForPath (g, capPath);

    // A vertical fill spanning the cap's own diameter, light at its top edge and darker at its
    // bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffececee), centreX, centreY - capRadius,
                                             juce::Colour (0xff8d8d91), centreX, centreY + capRadius, false));
    g.fillEllipse (cap);

    // The highlight starts at alpha 0.6 released and 0.2 held. It fades to transparent at the
    // cap's centre, half a cap radius from its up-left start.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (OruAlphaByte::of (0.6f - 0.4f * depth)),
                                             centreX - 0.3f * capRadius, centreY - 0.4f * capRadius,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), centreX, centreY, true));
    g.fillEllipse (cap);

    // The thin dark outline is drawn last, over both fills.
    g.setColour (juce::Colour (0x66000000));
    g.drawEllipse (cap, 1.2f);
}
} // namespace veranto
