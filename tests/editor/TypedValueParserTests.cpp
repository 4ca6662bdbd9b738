/*
 * Tests OruTypedValueParser, which turns text typed for a control into a plain value or refuses
 * it. A table pairs a control, a UTF-8 text and either the expected value or a refusal, and one
 * test walks it, requiring refusal to match and values to agree. A second test builds a real
 * processor and feeds each parameter's own display text and label back in at five positions across
 * its range. A third pins the wording describeAccepted gives for knobs, choices and the switch.
 */
#include "common/ParameterIds.h"
#include "editor/OruTypedValueParser.h"
#include "processor/Controls.h"
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace veranto;

namespace
{
// Knobs in other units than the panel's, for the unit rule.
constexpr auto hertzRow = Control::knob ("F", "Frequency", &ChainSettings::cuerpoDb, Control::Family::tone)
                              .range (20.0f, 20000.0f, 1.0f, 1000.0f, "Hz");
// The member pointer and family only serve to form a knob; what matters here is the kHz unit, so a
// value typed in Hz is divided by 1000: "500 Hz" reads as 0.5.
constexpr auto kilohertzRow = Control::knob ("F", "Frequency", &ChainSettings::cuerpoDb, Control::Family::tone)
                                  .range (0.02f, 20.0f, 0.01f, 1.0f, "kHz");

// Dereferences the lookup unchecked, so every id passed in must be in the controls table.
const Control& row (const char* id) { return *Controls::find (id); }

struct Case
{
    // A reference, so the control must outlive the table: row() refers into the controls table,
    // and the two test knobs are namespace constants.
    const Control& control;
    // Converted by utf8() before parsing, so a multi-byte sequence such as U+2212 reaches the
    // parser as one character.
    std::string text; // UTF-8
    // Empty means the parser must refuse the text.
    std::optional<float> expected;
};

const std::nullopt_t refused = std::nullopt;
// Lets the sign cases cover the typographic minus as well as the ASCII one.
const std::string minusSign = "\xe2\x88\x92"; // U+2212, in UTF-8

// Worked examples: on inGain, whose range is -24 to 24 dB, "30" clamps to 24; on compresor (0 to
// 1), "7" clamps to 1; on a choice, "3" is the third choice, index 2.
const Case cases[] = {
    // Knobs: a number, its sign, its unit, clamped to the range.
    { row (ParamIds::inGain), "-6.5", -6.5f },
    { row (ParamIds::inGain), minusSign + "6.5", -6.5f },
    { row (ParamIds::inGain), "-6.5 dB", -6.5f },
    { row (ParamIds::inGain), "-6.5dB", -6.5f },
    { row (ParamIds::inGain), "  3 db  ", 3.0f },
    { row (ParamIds::inGain), "+3", 3.0f },
    { row (ParamIds::inGain), ".5", 0.5f },
    { row (ParamIds::inGain), "12.", 12.0f },
    { row (ParamIds::inGain), "0", 0.0f },
    { row (ParamIds::inGain), "30", 24.0f },
    { row (ParamIds::inGain), minusSign + "100 dB", -24.0f },
    { row (ParamIds::brillo), "14.96", 14.96f }, // the parameter snaps it to its step
    { row (ParamIds::compresor), "0.42", 0.42f },
    { row (ParamIds::compresor), "7", 1.0f },
    { hertzRow, "250", 250.0f },
    { hertzRow, "250 Hz", 250.0f },
    { hertzRow, "2 kHz", 2000.0f },
    { hertzRow, "2khz", 2000.0f },
    { hertzRow, "30 kHz", 20000.0f },
    { kilohertzRow, "500 Hz", 0.5f },
    { kilohertzRow, "4.5 kHz", 4.5f },

    { row (ParamIds::inGain), "", refused },
    { row (ParamIds::inGain), "   ", refused },
    { row (ParamIds::inGain), "abc", refused },
    { row (ParamIds::inGain), "-", refused },
    { row (ParamIds::inGain), ".", refused },
    { row (ParamIds::inGain), "dB", refused },
    { row (ParamIds::inGain), "6.5.1", refused },
    { row (ParamIds::inGain), "6,5", refused },
    { row (ParamIds::inGain), "- 6", refused },
    { row (ParamIds::inGain), "--6", refused },
    { row (ParamIds::inGain), "6-", refused },
    { row (ParamIds::inGain), "1e3", refused },
    { row (ParamIds::inGain), "0x10", refused },
    { row (ParamIds::inGain), "inf", refused },
    { row (ParamIds::inGain), "nan", refused },
    { row (ParamIds::inGain), "6 Hz", refused },
    { row (ParamIds::inGain), "6 dBx", refused },
    { row (ParamIds::inGain), "6 dB dB", refused },
    { row (ParamIds::inGain), "6 d B", refused },
    { row (ParamIds::inGain), "\xef\xbc\x96", refused }, // a full-width digit six
    { row (ParamIds::compresor), "0.42 dB", refused },
    { hertzRow, "2 MHz", refused },

    // Choices: the label, case and spaces aside, a beginning of exactly one label, or the number
    // counted from 1 (which comes first: "1" on the LPF is its first choice, not "12 kHz").
    { row (ParamIds::hpfState), "1", 0.0f },
    { row (ParamIds::hpfState), "3", 2.0f },
    { row (ParamIds::hpfState), "80", 1.0f },
    { row (ParamIds::hpfState), "80 Hz", 1.0f },
    { row (ParamIds::hpfState), "80hz", 1.0f },
    { row (ParamIds::hpfState), "125 hz (6 db/oct)", 0.0f },
    { row (ParamIds::hpfState), "5", 2.0f },
    { row (ParamIds::lpfState), "8", 0.0f },
    { row (ParamIds::lpfState), "12", 1.0f },
    { row (ParamIds::lpfState), "16k", 2.0f },
    { row (ParamIds::lpfState), "1", 0.0f },
    { row (ParamIds::inputSource), "mic", 0.0f },
    { row (ParamIds::inputSource), "Line 1", 1.0f },
    { row (ParamIds::inputSource), "line2", 2.0f },
    { row (ParamIds::inputSource), "m", 0.0f },
    { row (ParamIds::inputSource), "2", 1.0f },
    { row (ParamIds::compRouting), "POST", 1.0f },
    { row (ParamIds::compRouting), "1", 0.0f },

    { row (ParamIds::hpfState), "0", refused },
    { row (ParamIds::hpfState), "4", refused },
    { row (ParamIds::hpfState), "-1", refused },
    { row (ParamIds::hpfState), "18", refused },
    { row (ParamIds::hpfState), "Hz", refused },
    { row (ParamIds::lpfState), "kHz", refused },
    { row (ParamIds::inputSource), "LINE", refused }, // two labels begin so
    { row (ParamIds::inputSource), "LINE 3", refused },
    { row (ParamIds::inputSource), "", refused },
    { row (ParamIds::compRouting), "p", refused },
    { row (ParamIds::compRouting), "3", refused },

    // The switch: its texts, or its value.
    { row (ParamIds::bypass), "on", 1.0f },
    { row (ParamIds::bypass), "Off", 0.0f },
    { row (ParamIds::bypass), "of", 0.0f },
    { row (ParamIds::bypass), "1", 1.0f },
    { row (ParamIds::bypass), "0", 0.0f },
    { row (ParamIds::bypass), "o", refused },
    { row (ParamIds::bypass), "2", refused },
    { row (ParamIds::bypass), "yes", refused },
};

// The length is passed explicitly, so decoding takes exactly the string's bytes.
juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }
} // namespace

TEST (TypedValueParser, ReadsWhatItCanBeSureOfAndRefusesTheRest)
{
    for (const auto& c : cases)
    {
        // Names the control and the text, so a failing row can be found in the table.
        SCOPED_TRACE (juce::String (c.control.id) + " \"" + utf8 (c.text) + "\"");
        const auto value = OruTypedValueParser (c.control).parse (utf8 (c.text));
        // An assertion rather than an expectation: it ends the test on a mismatch, so the expected
        // value is never dereferenced when it is empty.
        ASSERT_EQ (value.has_value(), c.expected.has_value());
        if (value)
        {
            // A tolerance absorbs float rounding in the parse, e.g. "14.96" or "0.42".
            EXPECT_NEAR (*value, *c.expected, 1.0e-5f);
        }
    }

    // Longer than a value can be: not read at all.
    EXPECT_FALSE (OruTypedValueParser (row (ParamIds::inGain))
                      .parse (juce::String ("1") + juce::String::repeatedString ("0", 64)));
}

// What the parameters themselves write reads back as the same value: the texts hosts show can be
// typed as they are, with their unit.
TEST (TypedValueParser, ReadsTheParametersOwnTexts)
{
    // A real processor, so texts, labels and ranges come from the parameters as hosts see them.
    VerantoAudioProcessor processor;
    for (const auto& control : Controls::table)
    {
        SCOPED_TRACE (control.id);
        // Dereferenced unchecked: every control in the table must have a parameter of the same id.
        auto& parameter = *processor.apvts.getParameter (control.id);
        const OruTypedValueParser parser (control);
        for (const float proportion : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
        {
            const float value = parameter.convertFrom0to1 (proportion);
            // Up to 100 characters, then a space and the label; where the label is empty the text
            // ends in a space, which the parser must accept.
            const auto text = parameter.getText (proportion, 100) + " " + parameter.getLabel();
            const auto read = parser.parse (text);
            ASSERT_TRUE (read.has_value()) << text;
            // Looser than the table's tolerance because the display text is rounded.
            EXPECT_NEAR (*read, value, 1.0e-4f) << text;
        }
    }
}

TEST (TypedValueParser, SaysWhatItReads)
{
    // The range's ends and its unit come from the control.
    EXPECT_EQ (OruTypedValueParser (row (ParamIds::inGain)).describeAccepted(), "a number from -24 to 24 dB");
    EXPECT_EQ (OruTypedValueParser (row (ParamIds::compresor)).describeAccepted(), "a number from 0 to 1");
    // Labels are joined with commas and a final "or", then the number range runs from 1 to the
    // count of choices.
    EXPECT_EQ (OruTypedValueParser (row (ParamIds::inputSource)).describeAccepted(),
               "MIC, LINE 1 or LINE 2, or a number from 1 to 3");
    EXPECT_EQ (OruTypedValueParser (row (ParamIds::compRouting)).describeAccepted(),
               "Pre or Post, or a number from 1 to 2");
    // Only the texts are described, though the table shows "1" and "0" are also read.
    EXPECT_EQ (OruTypedValueParser (row (ParamIds::bypass)).describeAccepted(), "On or Off");
}
