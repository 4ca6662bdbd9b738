#include "processor/VerantoAudioProcessor.h"

#include "processor/HostBlockLimit.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlockCheck.h"
#include "processor/StateCleanup.h"

#include <cmath>

namespace veranto
{
namespace
{
const juce::Identifier stateType { "PARAMETERS" };
const juce::Identifier editorWidthProperty { "editorWidth" };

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

    auto tree = StateCleanup::clean (juce::ValueTree::fromXml (*xml), apvts, editorWidthProperty);

    if (tree.hasProperty (editorWidthProperty))
    {
        // Read through double: an integer parse of an absurdly long number would overflow.
        if (const auto width = StateCleanup::storedNumber (tree.getProperty (editorWidthProperty)))
            editorWidth.store (
                static_cast<int> (juce::jlimit<double> (EditorWidth::minimum, EditorWidth::maximum, *width)),
                std::memory_order_relaxed);
    }

    apvts.replaceState (tree);
}
} // namespace veranto

// The framework's plug-in wrappers look for this factory outside any namespace.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veranto::VerantoAudioProcessor(); }
