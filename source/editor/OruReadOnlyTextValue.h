#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veranto
{
// A value a screen reader can read but not set, as the text a function gives at the time asked.
class OruReadOnlyTextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit OruReadOnlyTextValue (std::function<juce::String()> readText)
        : read (std::move (readText))
    {
    }

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return read(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> read;
};
} // namespace veranto
