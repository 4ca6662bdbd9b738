#pragma once

#include "processor/Control.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace veranto
{
/** Reads a value typed for a control (in the panel's value field, or set by a screen reader on a
    combo box), strictly: what it cannot read for certain it refuses, so that a slip of the
    keyboard never moves a parameter. The parameters' own text conversions are no help here: a
    float parameter reads "abc" as 0, and a choice needs its exact label.

    - A knob takes a number: digits with an optional decimal point, an optional sign in front
      ("-", "+" or the minus sign U+2212), then optionally the parameter's unit, case aside and
      with or without a space ("-6.5", "−6.5 dB", "3dB"). A frequency in Hz also reads kHz and the
      other way round. The value is clamped to the range (the parameter snaps it to its step).
    - A choice takes its label, case and spaces aside, or a beginning of exactly one label
      ("line 2", "80" for "80 Hz (18 dB/oct)", "12k"), or its number counted from 1.
    - The on/off switch takes "On" or "Off" (or a beginning of one), or its value, 0 or 1.

    Anything else, an empty text and text after the value included, is refused.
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
