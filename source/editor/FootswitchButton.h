#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round footswitch of the panel. The canvas turns on clicking-toggles-state and
// binds it to BYPASS with a ButtonParameterAttachment. It looks pressed only while held; its
// toggle state is shown by the bypass lamp, not by the drawing.
class FootswitchButton : public juce::Button
{
public:
    explicit FootswitchButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FootswitchButton)
};
