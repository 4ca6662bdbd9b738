/*
 * Turns typed text into a parameter value using the control's Controls row. Knobs go through
 * parseNumber and every other kind through parseLabel, and any text that cannot be read for
 * certain gives no value. labels() builds the list that a choice or a footswitch is matched
 * against, and describeAccepted states the same rules as a sentence for refusal messages and field
 * descriptions.
 */
#include "editor/OruTypedValueParser.h"

#include "common/ExactlyEqual.h"

#include <cmath>

namespace veranto
{
namespace
{
// U+2212, the typographic minus sign, is taken like '-'.
constexpr juce::juce_wchar minusSign = 0x2212;

// The switch's texts as its parameter writes them, for values 0 and 1.
constexpr const char* switchLabels[] = { "Off", "On" };

// How many of the parameter's units a typed unit is worth; nothing when it is not the
// parameter's unit.
std::optional<double> unitFactor (const juce::String& typed, const juce::String& own)
{
    // An empty own unit never matches, so a knob without a unit refuses any typed unit.
    if (own.isNotEmpty() && typed.equalsIgnoreCase (own))
        return 1.0;
    // Only Hz and kHz convert: '2.5 kHz' on a Hz knob gives 2.5 × 1000 = 2500.
    if (own == "Hz" && typed.equalsIgnoreCase ("kHz"))
        return 1000.0;
    if (own == "kHz" && typed.equalsIgnoreCase ("Hz"))
        return 0.001;
    return {};
}

// A label as it is compared: case and spaces do not count.
juce::String squeezed (const juce::String& text) { return text.removeCharacters (" \t").toLowerCase(); }

juce::String plainNumber (float value)
{
    // Whole values are written as integers, and other values as the float's own text.
    return exactlyEqual (value, std::round (value)) ? juce::String ((int) value) : juce::String (value);
}
} // namespace

std::optional<float> OruTypedValueParser::parse (const juce::String& text) const
{
    // The length is checked before trimming, so padding counts towards maxLength.
    if (text.length() > maxLength)
        return {};

    const auto trimmed = text.trim();
    return row.kind == Control::Kind::knob ? parseNumber (trimmed) : parseLabel (trimmed);
}

std::optional<float> OruTypedValueParser::parseNumber (const juce::String& text) const
{
    auto p = text.getCharPointer();
    const bool negative = *p == '-' || *p == minusSign;
    if (negative || *p == '+')
        ++p;

    juce::String number;
    int digitCount = 0;
    bool hasPoint = false;
    for (;; ++p)
    {
        const auto c = *p;
        // Digits and at most one point are collected; a second point or any other character ends
        // the number and begins the unit.
        if (c >= '0' && c <= '9')
            ++digitCount;
        else if (c == '.' && ! hasPoint)
            hasPoint = true;
        else
            break;
        number += c;
    }
    // A text such as '.' or 'dB' has no digit and is refused.
    if (digitCount == 0)
        return {};

    double factor = 1.0;
    // Whatever follows the number after spaces must be a known unit, so '12 dbx' is refused rather
    // than read as 12.
    if (const auto unit = juce::String (p).trimStart(); unit.isNotEmpty())
    {
        const auto unitWorth = unitFactor (unit, row.unit);
        if (! unitWorth)
            return {};
        factor = *unitWorth;
    }

    const double value = (negative ? -1.0 : 1.0) * number.getDoubleValue() * factor;
    // Out-of-range numbers are clamped rather than refused: 30 on a -24 to 24 knob gives 24.
    return (float) juce::jlimit ((double) row.minimum, (double) row.maximum, value);
}

std::optional<float> OruTypedValueParser::parseLabel (const juce::String& text) const
{
    const auto list = labels();
    const bool isSwitch = row.kind == Control::Kind::footswitch;

    // A number: the switch's value, or a choice counted from 1. Other numbers may still begin a
    // label ("80" for "80 Hz (18 dB/oct)").
    if (text.isNotEmpty() && text.length() <= 3 && text.containsOnly ("0123456789"))
    {
        const int n = text.getIntValue();
        // On a switch only 0 and 1 are values, and other numbers fall through to label matching.
        if (isSwitch && (n == 0 || n == 1))
            return (float) n;
        // A choice counted from 1: with three labels '3' gives index 2, while '0' or '4' fall
        // through and may still begin a label.
        if (! isSwitch && n >= 1 && n <= list.size())
            return (float) (n - 1);
    }

    const auto typed = squeezed (text);
    if (typed.isEmpty())
        return {};

    // An exact match is checked first, so a label that also begins a longer one can still be
    // chosen.
    for (int i = 0; i < list.size(); ++i)
        if (squeezed (list[i]) == typed)
            return (float) i;

    int found = -1;
    for (int i = 0; i < list.size(); ++i)
    {
        if (! squeezed (list[i]).startsWith (typed))
            continue;
        // A beginning shared by two labels is refused instead of picking either one.
        if (found >= 0)
            return {}; // the beginning of two labels
        found = i;
    }
    return found >= 0 ? std::optional<float> ((float) found) : std::nullopt;
}

juce::StringArray OruTypedValueParser::labels() const
{
    juce::StringArray list;
    // The switch's own Off and On come first, so their indices equal its values 0 and 1.
    if (row.kind == Control::Kind::footswitch)
        for (const auto* label : switchLabels)
            list.add (label);

    for (std::size_t k = 0; k < row.numChoices; ++k)
        list.add (row.choices[k].label);
    return list;
}

juce::String OruTypedValueParser::describeAccepted() const
{
    if (row.kind == Control::Kind::knob)
    {
        auto text = "a number from " + plainNumber (row.minimum) + " to " + plainNumber (row.maximum);
        return *row.unit != '\0' ? text + " " + row.unit : text;
    }

    if (row.kind == Control::Kind::footswitch)
        return juce::String (switchLabels[1]) + " or " + switchLabels[0];

    const auto list = labels();
    juce::String names;
    for (int i = 0; i < list.size(); ++i)
        names << (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") << list[i];
    return names + ", or a number from 1 to " + juce::String (list.size());
}
} // namespace veranto
