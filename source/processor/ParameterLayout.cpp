#include "processor/ParameterLayout.h"

#include "processor/Controls.h"

namespace veranto
{
namespace
{
// The version that introduced the parameters, as hosts that support it store it; never lowered.
constexpr int parameterVersionHint = 1;

// Between a group's name and its parameter's in hosts that show the path (the framework's default).
constexpr const char* groupSeparator = "|";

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

        case Control::Kind::knob: break;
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
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Each group's rows follow one another (Controls.h checks it): a group is made at its first
    // row and added when its run ends, so the parameters keep their flat order.
    std::unique_ptr<juce::AudioProcessorParameterGroup> run;
    const Control::Group* runGroup = nullptr;

    for (std::size_t i = 0; i < Controls::count; ++i)
    {
        if (const auto* group = Controls::table[i].group; group != runGroup)
        {
            if (run != nullptr)
                layout.add (std::move (run));
            if (group != nullptr)
                run = std::make_unique<juce::AudioProcessorParameterGroup> (group->id, group->name, groupSeparator);
            runGroup = group;
        }

        if (run != nullptr)
            run->addChild (std::move (params[i]));
        else
            layout.add (std::move (params[i]));
    }

    if (run != nullptr)
        layout.add (std::move (run));
    return layout;
}
} // namespace veranto
