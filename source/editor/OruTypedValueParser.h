#pragma once

#include "processor/Control.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace veranto
{
/** Reads a value typed for a control (in the panel's value field, or set by a screen reader on a
    combo box) strictly, refusing what it cannot read for certain, so that a slip of the keyboard
    never moves a parameter; the parameters' own text conversions read "abc" as 0. A knob takes a
    number with an optional sign and unit, a choice its label, a unique beginning of one or its
    number from 1, the switch "On" or "Off" or 0 or 1; anything else is refused.
*/
class OruTypedValueParser
{
public:
    explicit OruTypedValueParser (const Control& control) noexcept
        : row (control)
    {
    }

    /** The value in the parameter's unit (a choice's index, the switch's 0 or 1), clamped to the
        range; nothing when the text does not name one. */
    std::optional<float> parse (const juce::String& text) const;

    /** What parse reads, for someone whose text was refused: "a number from -24 to 24 dB",
        "MIC, LINE 1 or LINE 2, or a number from 1 to 3", "On or Off". */
    juce::String describeAccepted() const;

    // Longer texts are refused without being read.
    static constexpr int maxLength = 64;

private:
    std::optional<float> parseNumber (const juce::String& text) const;
    std::optional<float> parseLabel (const juce::String& text) const;
    juce::StringArray labels() const;

    const Control& row;
};
} // namespace veranto
