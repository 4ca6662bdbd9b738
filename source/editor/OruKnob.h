#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// A rotary knob of the panel: a slider that also answers the keyboard (OruKeyboardStep): one
// parameter step per arrow, ten with Shift or Page Up/Down, Home and End to the ends, Delete or
// Backspace back to the default (as a double-click). Every key change is one host gesture.
// Screen readers read it through the slider's own accessibility handler: its title and
// description, and its value as the parameter's text with the unit.
class OruKnob : public juce::Slider
{
public:
    OruKnob();

    bool keyPressed (const juce::KeyPress& key) override;

    // The value one step away: the parameter's interval.
    double getStepSize() const noexcept;

private:
    void setValueAsGesture (double newValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruKnob)
};
} // namespace veranto
