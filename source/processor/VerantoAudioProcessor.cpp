#include "processor/VerantoAudioProcessor.h"

#include "processor/ParameterIds.h"

namespace
{
const juce::Identifier stateType { "PARAMETERS" };
const juce::Identifier editorWidthProperty { "editorWidth" };
const juce::Identifier paramElement { "PARAM" };
const juce::Identifier paramValueAttribute { "value" };

juce::ParameterID pid (const char* id) { return { id, ParamIds::versionHint }; }

std::unique_ptr<juce::AudioParameterFloat> makeDbParameter (const char* id, const char* name, float limitDb)
{
    return std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, juce::NormalisableRange<float> (-limitDb, limitDb, 0.1f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB"));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VerantoAudioProcessor::createParameterLayout()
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

    return { params.begin(), params.end() };
}

VerantoAudioProcessor::VerantoAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createParameterLayout())
{
    bypassParam = apvts.getRawParameterValue (ParamIds::bypass);
    inGainParam = apvts.getRawParameterValue (ParamIds::inGain);
    outGainParam = apvts.getRawParameterValue (ParamIds::outGain);
    inputSourceParam = apvts.getRawParameterValue (ParamIds::inputSource);
    hpfStateParam = apvts.getRawParameterValue (ParamIds::hpfState);
    lpfStateParam = apvts.getRawParameterValue (ParamIds::lpfState);
    cuerpoParam = apvts.getRawParameterValue (ParamIds::cuerpo);
    maderaParam = apvts.getRawParameterValue (ParamIds::madera);
    focoParam = apvts.getRawParameterValue (ParamIds::foco);
    brilloParam = apvts.getRawParameterValue (ParamIds::brillo);
    compresorParam = apvts.getRawParameterValue (ParamIds::compresor);
    compRoutingParam = apvts.getRawParameterValue (ParamIds::compRouting);

    voicingLine1.configureLine1();
    voicingLine2.configureLine2();
}

VerantoAudioProcessor::~VerantoAudioProcessor() = default;

const juce::String VerantoAudioProcessor::getName() const { return "ORU Veranto"; }
double VerantoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VerantoAudioProcessor::acceptsMidi() const { return false; }
bool VerantoAudioProcessor::producesMidi() const { return false; }
bool VerantoAudioProcessor::hasEditor() const { return true; }
int VerantoAudioProcessor::getNumPrograms() { return 1; }
int VerantoAudioProcessor::getCurrentProgram() { return 0; }
void VerantoAudioProcessor::setCurrentProgram (int) {}
const juce::String VerantoAudioProcessor::getProgramName (int) { return {}; }
void VerantoAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* VerantoAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VerantoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

void VerantoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int totalIn = getTotalNumInputChannels();
    const int totalOut = getTotalNumOutputChannels();

    for (int ch = totalIn; ch < totalOut && ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (maxBlockSize > 0 && numSamples > maxBlockSize)
    {
        for (int start = 0; start < numSamples; start += maxBlockSize)
        {
            const int length = juce::jmin (maxBlockSize, numSamples - start);
            // A view on the host's memory: no samples are copied.
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start, length);
            processChain (chunk);
        }
        return;
    }

    processChain (buffer);
}

void VerantoAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = apvts.copyState();
    state.setProperty (editorWidthProperty, editorWidth.load (std::memory_order_relaxed), nullptr);

    destination.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void VerantoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    keepCurrentValuesForMissingParameters (*xml);

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    if (tree.hasProperty (editorWidthProperty))
    {
        // Read through double: an integer parse of an absurdly long number would overflow.
        const double width = tree.getProperty (editorWidthProperty);
        if (std::isfinite (width))
            editorWidth.store (static_cast<int> (juce::jlimit<double> (minEditorWidth, maxEditorWidth, width)),
                               std::memory_order_relaxed);
    }

    apvts.replaceState (tree);
}

// A parameter whose element is missing, or whose value is not a finite number, keeps its
// current value: the framework would otherwise reset it to its default (or install NaN,
// which would silence the chain for good).
void VerantoAudioProcessor::keepCurrentValuesForMissingParameters (juce::XmlElement& xml) const
{
    const auto idAttribute = juce::String ("id");
    const auto valueAttribute = paramValueAttribute.toString();

    for (auto* param : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        juce::XmlElement* element = nullptr;
        for (auto* child : xml.getChildWithTagNameIterator (paramElement.toString()))
            if (child->getStringAttribute (idAttribute) == ranged->paramID)
                element = child;

        if (element != nullptr && element->hasAttribute (valueAttribute)
            && std::isfinite (element->getDoubleAttribute (valueAttribute)))
            continue;

        if (element == nullptr)
        {
            element = xml.createNewChildElement (paramElement.toString());
            element->setAttribute (idAttribute, ranged->paramID);
        }
        element->setAttribute (valueAttribute, (double) apvts.getRawParameterValue (ranged->paramID)->load());
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VerantoAudioProcessor();
}
