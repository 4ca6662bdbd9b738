#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// The round footswitch of the panel. The canvas turns on clicking-toggles-state and
// binds it to BYPASS with a ButtonParameterAttachment. It looks pressed only while held; its
// toggle state is shown by the bypass lamp, not by the drawing. Return or Space toggles it like a
// click; for screen readers it is a toggle button reading "On" or "Off". A right-button press is
// left to the control's menu.
class OruFootswitchButton : public juce::Button
{
public:
    explicit OruFootswitchButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void drawPlate (juce::Graphics& g) const;
    void drawCap (juce::Graphics& g, bool pressed) const;

    bool menuPress = false; // the press is the menu's: the switch neither moves nor toggles

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruFootswitchButton)
};
} // namespace veranto
