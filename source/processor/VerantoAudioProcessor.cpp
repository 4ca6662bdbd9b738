#include "processor/VerantoAudioProcessor.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include "editor/VerantoAudioProcessorEditor.h"

#include <cmath>

namespace
{
// Each parameter, in host order, with the field of the chain's settings it fills.
struct Binding
{
    const char* id;
    float ChainSettings::*field;
};
constexpr Binding bindings[] = {
    { ParamIds::bypass, &ChainSettings::bypass },       { ParamIds::inGain, &ChainSettings::inGainDb },
    { ParamIds::outGain, &ChainSettings::outGainDb },   { ParamIds::inputSource, &ChainSettings::inputSource },
    { ParamIds::hpfState, &ChainSettings::hpfState },   { ParamIds::lpfState, &ChainSettings::lpfState },
    { ParamIds::cuerpo, &ChainSettings::cuerpoDb },     { ParamIds::madera, &ChainSettings::maderaDb },
    { ParamIds::foco, &ChainSettings::focoDb },         { ParamIds::brillo, &ChainSettings::brilloDb },
    { ParamIds::compresor, &ChainSettings::compresor }, { ParamIds::compRouting, &ChainSettings::compRouting },
};

const juce::Identifier stateType { "PARAMETERS" };
const juce::Identifier editorWidthProperty { "editorWidth" };
const juce::Identifier paramElement { "PARAM" };
const juce::Identifier paramValueAttribute { "value" };

} // namespace

VerantoAudioProcessor::VerantoAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, ParameterLayout::create())
{
    static_assert (std::size (bindings) == std::tuple_size_v<decltype (rawValues)>);
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (bindings[i].id);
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
// Hosts list the one program by name; VST3 validators reject a nameless one.
const juce::String VerantoAudioProcessor::getProgramName (int) { return "Default"; }
void VerantoAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* VerantoAudioProcessor::createEditor()
{
    return new VerantoAudioProcessorEditor (*this);
}

bool VerantoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

// Parameter values arrive from hosts and saved states; a non-finite one must not poison the chain.
ChainSettings VerantoAudioProcessor::readSettings (bool hostBypassed) const noexcept
{
    ChainSettings settings;
    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        const float value = rawValues[i]->load (std::memory_order_relaxed);
        settings.*(bindings[i].field) = std::isfinite (value) ? value : 0.0f;
    }
    settings.hostBypassed = hostBypassed;
    return settings;
}

void VerantoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels(), readSettings (false));
    if (chain.getLatencySamples() != getLatencySamples())
        setLatencySamples (chain.getLatencySamples());
}

// The host stops: hosts prepare again before they play, which rebuilds the whole chain.
void VerantoAudioProcessor::releaseResources()
{
    chain.releaseResources();
}

void VerantoAudioProcessor::reset()
{
    chain.reset (readSettings (false));
}

void VerantoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock (buffer, false);
}

// With latency, passing the input straight through would put it ahead of every other track
// in a host that compensates for that latency. The chain delays it instead, as for BYPASS.
void VerantoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock (buffer, true);
}

void VerantoAudioProcessor::processHostBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int totalIn = getTotalNumInputChannels();
    const int totalOut = getTotalNumOutputChannels();

    for (int ch = totalIn; ch < totalOut && ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    // Chunks of at most the prepared size, each a view on the host's memory (nothing is copied),
    // each with the parameters as they stand when it starts.
    const int maxChunk = chain.getMaxBlockSize();
    if (maxChunk > 0 && numSamples > maxChunk)
    {
        for (int start = 0; start < numSamples; start += maxChunk)
        {
            const int length = juce::jmin (maxChunk, numSamples - start);
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start, length);
            chain.process (chunk, readSettings (hostBypassed));
        }
        return;
    }

    chain.process (buffer, readSettings (hostBypassed));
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

    if (! isReadableStateText (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    normaliseRestoredState (tree);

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

// Our own blocks always hold valid UTF-8, with at most one processing instruction: the XML
// declaration at the very start. The framework's XML reader can read past the end of text that is
// not valid UTF-8 (a truncated multi-byte character), and can loop forever on a processing
// instruction further into malformed text (found by the state fuzzer; it would freeze the host),
// so such blocks are refused before parsing.
bool VerantoAudioProcessor::isReadableStateText (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8; // magic and length
    if (sizeInBytes <= headerBytes)
        return true; // the framework rejects it on its own

    const auto* bytes = static_cast<const char*> (data);
    const int declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return true;

    const auto* text = bytes + headerBytes;
    const int length = juce::jmin (declaredLength, sizeInBytes - headerBytes);
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    for (int i = 1; i + 1 < length && text[i] != 0; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return false;
    return true;
}

// Makes what is restored exactly what will be saved and read back. Every parameter ends up with
// exactly one element holding a finite value. A parameter whose element is missing, or whose
// value is not a finite number, keeps its current value (the framework would otherwise reset it
// to its default, or install NaN, which would silence the chain for good). Of several elements
// for one parameter (of any tag: the framework goes by the first id alone) the framework applies
// the last, so the others are dropped: they would be saved again with stale values. Everything
// else goes too, and attributes repeated on the root keep their first value: the framework
// would ignore or read the first of them now, but write them out again, and when that text is
// read back repeated attributes collapse to their last value.
void VerantoAudioProcessor::normaliseRestoredState (juce::ValueTree& tree) const
{
    const juce::Identifier idProperty { "id" };
    juce::Array<juce::ValueTree> parameterElements;

    juce::NamedValueSet firstOfEach;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! firstOfEach.contains (name))
            firstOfEach.set (name, tree.getProperty (name)); // the first of repeated ones
    }
    if (firstOfEach.size() != tree.getNumProperties())
    {
        tree.removeAllProperties (nullptr);
        for (const auto& property : firstOfEach)
            tree.setProperty (property.name, property.value, nullptr);
    }

    for (auto* param : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        // The framework takes any child with the parameter's id, whatever its tag, and of several
        // the last; the others go with everything else at the end.
        juce::ValueTree element;
        for (int i = tree.getNumChildren(); --i >= 0 && ! element.isValid();)
            if (tree.getChild (i).getProperty (idProperty).toString() == ranged->paramID)
                element = tree.getChild (i);

        // Rebuilt from scratch: hand-made XML may repeat attributes, which the value tree would
        // keep side by side and write out again.
        // A good stored value is kept as it was written, so that saving again gives the same text.
        juce::var value = apvts.getRawParameterValue (ranged->paramID)->load();
        if (element.isValid() && element.hasProperty (paramValueAttribute))
        {
            const auto& stored = element.getProperty (paramValueAttribute);
            if (std::isfinite (static_cast<double> (stored)))
                value = stored;
        }

        juce::ValueTree clean (paramElement);
        clean.setProperty (idProperty, ranged->paramID, nullptr);
        clean.setProperty (paramValueAttribute, value, nullptr);

        if (element.isValid())
        {
            const int index = tree.indexOf (element);
            tree.removeChild (index, nullptr);
            tree.addChild (clean, index, nullptr);
        }
        else
        {
            tree.appendChild (clean, nullptr);
        }
        parameterElements.add (clean);
    }

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (! parameterElements.contains (tree.getChild (i)))
            tree.removeChild (i, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VerantoAudioProcessor();
}
