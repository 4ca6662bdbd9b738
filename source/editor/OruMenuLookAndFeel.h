#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// The look of the panel's menus and its value field: cream lettering on the dark of the lever
// slots, the highlighted item on the wood, the focus ring's amber for what is chosen and a red
// outline (the clip lamp's) around a text that was refused. Menus keep the system's size rather
// than shrinking with the panel, so that they stay readable in a small window.
class OruMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OruMenuLookAndFeel();

    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return false; }

    static constexpr juce::uint32 backgroundArgb = 0xff1c1c1e; // the lever slots
    static constexpr juce::uint32 textArgb = 0xffdedbd6; // the cream knob caps
    static constexpr juce::uint32 highlightArgb = 0xff3b2410; // the wood
    static constexpr juce::uint32 accentArgb = 0xffffb347; // the focus ring's amber
    static constexpr juce::uint32 refusedArgb = 0xffce0a03; // the clip lamp's red

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruMenuLookAndFeel)
};
} // namespace veranto
