#include "processor/ParameterLayout.h"

#include "processor/Controls.h"

namespace veranto
{
namespace
{
// The version that introduced the parameters, as hosts that support it store it; never lowered.
constexpr int parameterVersionHint = 1;

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Control& control)
{
    const juce::ParameterID id { control.id, parameterVersionHint };

    switch (control.kind)
    {
        case Control::Kind::footswitch:
            return std::make_unique<juce::AudioParameterBool> (id, control.name, control.defaultValue > 0.5f);

        case Control::Kind::selector:
        case Control::Kind::lever:
        {
            juce::StringArray labels;
            for (std::size_t k = 0; k < control.numChoices; ++k)
                labels.add (control.choices[k].label);
            return std::make_unique<juce::AudioParameterChoice> (id, control.name, labels, (int) control.defaultValue);
        }

        case Control::Kind::knob:
            break;
    }

    const auto attributes = *control.unit != '\0' ? juce::AudioParameterFloatAttributes().withLabel (control.unit)
                                                   : juce::AudioParameterFloatAttributes();
    return std::make_unique<juce::AudioParameterFloat> (
        id, control.name, juce::NormalisableRange<float> (control.minimum, control.maximum, control.step, 1.0f),
        control.defaultValue, attributes);
}
} // namespace

std::vector<std::unique_ptr<juce::RangedAudioParameter>> ParameterLayout::createParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    for (const auto& control : Controls::table)
        params.push_back (makeParameter (control));
    return params;
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    auto params = createParameters();
    return { params.begin(), params.end() }; // the layout moves the parameters out
}
} // namespace veranto
