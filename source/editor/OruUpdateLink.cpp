/*
 * Gives the update offer an invisible component that can take keyboard focus. The key handler for
 * Return and Space and the screen reader's press action both lead to press(), which calls onPress
 * only when one is set.
 */
#include "editor/OruUpdateLink.h"

#include "editor/OruKeyboardStep.h"

namespace veranto
{
OruUpdateLink::OruUpdateLink()
{
    // Mouse clicks pass through to the panel underneath.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
    setTitle ("Download the update");
    setDescription (juce::String ("A newer version of ") + JucePlugin_Name
                    + " is available: opens its download page in the browser.");
}

void OruUpdateLink::press()
{
    if (onPress)
        onPress();
}

bool OruUpdateLink::keyPressed (const juce::KeyPress& key)
{
    if (OruKeyboardStep::isActivateKey (key))
    {
        press();
        return true;
    }
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> OruUpdateLink::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { press(); }));
}
} // namespace veranto
