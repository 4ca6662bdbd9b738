#include "processor/ParameterLayout.h"

#include "processor/ParameterIds.h"

namespace
{
juce::ParameterID pid (const char* id) { return { id, ParamIds::versionHint }; }

std::unique_ptr<juce::AudioParameterFloat> makeDbParameter (const char* id, const char* name, float limitDb)
{
    return std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, juce::NormalisableRange<float> (-limitDb, limitDb, 0.1f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB"));
}
} // namespace

std::vector<std::unique_ptr<juce::RangedAudioParameter>> ParameterLayout::createParameters()
{
    constexpr float gainRangeDb = 24.0f;
    constexpr float toneRangeDb = 12.0f;
    constexpr float brilloRangeDb = 15.0f;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    params.push_back (std::make_unique<juce::AudioParameterBool> (pid (ParamIds::bypass), "Bypass", false));
    params.push_back (makeDbParameter (ParamIds::inGain, "In Gain", gainRangeDb));
    params.push_back (makeDbParameter (ParamIds::outGain, "Out Gain", gainRangeDb));
    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        pid (ParamIds::inputSource), "Input Source", juce::StringArray { "MIC", "LINE 1", "LINE 2" }, 0));
    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        pid (ParamIds::hpfState), "HPF",
        juce::StringArray { "125 Hz (6 dB/oct)", "80 Hz (18 dB/oct)", "50 Hz (18 dB/oct)" }, 2));
    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        pid (ParamIds::lpfState), "LPF",
        juce::StringArray { "8 kHz (12 dB/oct)", "12 kHz (18 dB/oct)", "16 kHz (18 dB/oct)" }, 2));
    params.push_back (makeDbParameter (ParamIds::cuerpo, "Cuerpo", toneRangeDb));
    params.push_back (makeDbParameter (ParamIds::madera, "Madera", toneRangeDb));
    params.push_back (makeDbParameter (ParamIds::foco, "Foco", toneRangeDb));
    params.push_back (makeDbParameter (ParamIds::brillo, "Brillo", brilloRangeDb));
    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        pid (ParamIds::compresor), "Compresor", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), 0.0f));
    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        pid (ParamIds::compRouting), "Comp Routing", juce::StringArray { "Pre", "Post" }, 1));

    return params;
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    auto params = createParameters();
    return { params.begin(), params.end() }; // the layout moves the parameters out
}
