#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veranto
{
// The update offer as something keyboards and screen readers can reach: an invisible button
// over the printed logo, shown while an update is offered. It draws nothing and leaves mouse
// clicks to the panel, which opens the download page itself; Return, Space or a screen reader's
// "press" call onPress.
class OruUpdateLink : public juce::Component
{
public:
    OruUpdateLink();

    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<void()> onPress;

private:
    void press();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruUpdateLink)
};
} // namespace veranto
