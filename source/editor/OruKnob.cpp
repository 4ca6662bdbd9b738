/*
 * A slider that turns keys into value changes: OruKeyboardStep classifies the key, and each change
 * is wrapped as one drag gesture.
 */
#include "editor/OruKnob.h"

#include "editor/OruKeyboardStep.h"

namespace veranto
{
OruKnob::OruKnob() { setWantsKeyboardFocus (true); }

double OruKnob::getStepSize() const noexcept
{
    const auto interval = getInterval();
    // With no interval the step is a hundredth of the range: 0..10 gives 0.1 per arrow, 1 with
    // Shift.
    return interval > 0.0 ? interval : (getMaximum() - getMinimum()) / 100.0;
}

void OruKnob::setValueAsGesture (double newValue)
{
    const ScopedDragNotification gesture (*this);
    setValue (newValue, juce::sendNotificationSync);
}

bool OruKnob::keyPressed (const juce::KeyPress& key)
{
    const auto step = OruKeyboardStep::forKey (key, true);
    switch (step.kind)
    {
        case OruKeyboardStep::Kind::move:
            setValueAsGesture (juce::jlimit (getMinimum(), getMaximum(), getValue() + step.steps * getStepSize()));
            return true;
        case OruKeyboardStep::Kind::toStart: setValueAsGesture (getMinimum()); return true;
        case OruKeyboardStep::Kind::toEnd: setValueAsGesture (getMaximum()); return true;
        case OruKeyboardStep::Kind::toDefault:
            // Delete is still consumed when no default is set, and then it does nothing.
            if (isDoubleClickReturnEnabled())
                setValueAsGesture (getDoubleClickReturnValue());
            return true;
        case OruKeyboardStep::Kind::activate:
        // Return and Space are left unhandled, so they pass on.
        case OruKeyboardStep::Kind::none: break;
    }
    return false;
}
} // namespace veranto
