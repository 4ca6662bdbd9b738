#include "processor/VerantoAudioProcessor.h"

#include "processor/HostBlockLimit.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlockCheck.h"

#include <cmath>
#include <optional>
#include <vector>

namespace veranto
{
namespace
{
const juce::Identifier stateType { "PARAMETERS" };
const juce::Identifier editorWidthProperty { "editorWidth" };
const juce::Identifier paramElement { "PARAM" };
const juce::Identifier paramValueAttribute { "value" };

// A stored number, if it reads as one the way our states write numbers: an optional minus sign,
// digits with an optional fraction, and an optional exponent of at most three digits. Nothing
// else goes to the framework's number reading, which overflows an int on a longer exponent.
std::optional<double> storedNumber (const juce::var& stored)
{
    if (! stored.isString())
        return std::nullopt;
    const auto text = stored.toString();
    const auto* c = text.toRawUTF8();
    const auto digits = [&c]
    {
        int count = 0;
        for (; *c >= '0' && *c <= '9'; ++c)
            ++count;
        return count;
    };
    if (*c == '-')
        ++c;
    int mantissaDigits = digits();
    if (*c == '.')
    {
        ++c;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (*c == 'e' || *c == 'E')
    {
        ++c;
        if (*c == '-' || *c == '+')
            ++c;
        const int exponentDigits = digits();
        if (exponentDigits == 0 || exponentDigits > 3)
            return std::nullopt;
    }
    if (*c != 0)
        return std::nullopt;
    const double value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace

VerantoAudioProcessor::VerantoAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, stateType, ParameterLayout::create())
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (Controls::table[i].id);
}

VerantoAudioProcessor::~VerantoAudioProcessor() = default;

const juce::String VerantoAudioProcessor::getName() const { return JucePlugin_Name; }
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

// createEditor is defined with the editor (source/editor/CreateEditor.cpp): the processor knows no editor.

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
        settings.*(Controls::table[i].setting) = std::isfinite (value) ? value : 0.0f;
    }
    settings.hostBypassed = hostBypassed;
    return settings;
}

// The chain is sized for the host's longest block up to the internal maximum (HostBlockLimit);
// it runs longer blocks in chunks of the prepared size.
void VerantoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (sampleRate, HostBlockLimit::preparedSize (maximumExpectedSamplesPerBlock),
                   getTotalNumInputChannels(), readSettings (false));
    if (chain.getLatencySamples() != getLatencySamples())
        setLatencySamples (chain.getLatencySamples());
}

// The host stops: hosts prepare again before they play, which rebuilds the whole chain.
void VerantoAudioProcessor::releaseResources() { chain.releaseResources(); }

void VerantoAudioProcessor::reset() { chain.reset (readSettings (false)); }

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

    // Each chunk with the parameters as they stand when it starts.
    chain.process (buffer, [this, hostBypassed] { return readSettings (hostBypassed); });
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
    // Refused blocks are ignored like malformed ones: nothing changes, and the next save writes
    // our own state again.
    if (! StateBlockCheck::isAcceptable (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    auto tree = normalisedState (juce::ValueTree::fromXml (*xml));

    if (tree.hasProperty (editorWidthProperty))
    {
        // Read through double: an integer parse of an absurdly long number would overflow.
        if (const auto width = storedNumber (tree.getProperty (editorWidthProperty)))
            editorWidth.store (
                static_cast<int> (juce::jlimit<double> (EditorWidth::minimum, EditorWidth::maximum, *width)),
                std::memory_order_relaxed);
    }

    apvts.replaceState (tree);
}

// Makes what is restored exactly what will be saved and read back: the root with its
// "editorWidth" as stored and one element per parameter holding a finite value, where the state
// had it (so that our own state saves again as the same text), the missing ones after them. A
// parameter whose element is missing, or whose value is not a finite number, keeps its current
// value (the framework would otherwise reset it to its default, or install NaN, which would
// silence the chain for good). Of several elements for one parameter (of any tag: the framework
// goes by the id alone) the last counts, as it would for the framework. Everything else is
// dropped rather than saved again. Two passes over the children: the time is linear in the state.
// Repeated attributes never get here (refused before parsing).
juce::ValueTree VerantoAudioProcessor::normalisedState (const juce::ValueTree& restored) const
{
    const juce::Identifier idProperty { "id" };

    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            parameters.push_back (ranged);

    // For each parameter the index of its last element; for each child the parameter it holds.
    const int numChildren = restored.getNumChildren();
    std::vector<int> elementOf (parameters.size(), -1), parameterAt ((size_t) numChildren, -1);
    for (int k = 0; k < numChildren; ++k)
    {
        const auto child = restored.getChild (k);
        const auto& id = child.getProperty (idProperty);
        if (! id.isString())
            continue;
        const auto idText = id.toString();
        for (size_t i = 0; i < parameters.size(); ++i)
            if (idText == parameters[i]->paramID)
                elementOf[i] = k;
    }
    for (size_t i = 0; i < parameters.size(); ++i)
        if (elementOf[i] >= 0)
            parameterAt[(size_t) elementOf[i]] = (int) i;

    juce::ValueTree clean (restored.getType());
    if (restored.hasProperty (editorWidthProperty))
        clean.setProperty (editorWidthProperty, restored.getProperty (editorWidthProperty), nullptr);

    const auto appendElement = [&] (size_t i, const juce::ValueTree& stored)
    {
        // A good stored value is kept as it was written, so that saving again gives the same text.
        juce::var value = apvts.getRawParameterValue (parameters[i]->paramID)->load();
        if (const auto& text = stored.getProperty (paramValueAttribute); storedNumber (text))
            value = text;

        juce::ValueTree element (paramElement);
        element.setProperty (idProperty, parameters[i]->paramID, nullptr);
        element.setProperty (paramValueAttribute, value, nullptr);
        clean.appendChild (element, nullptr);
    };

    for (int k = 0; k < numChildren; ++k)
        if (parameterAt[(size_t) k] >= 0)
            appendElement ((size_t) parameterAt[(size_t) k], restored.getChild (k));
    for (size_t i = 0; i < parameters.size(); ++i)
        if (elementOf[i] < 0)
            appendElement (i, {});
    return clean;
}

} // namespace veranto

// The framework's plug-in wrappers look for this factory outside any namespace.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veranto::VerantoAudioProcessor(); }
