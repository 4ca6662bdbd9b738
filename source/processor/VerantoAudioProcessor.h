#pragma once

#include "dsp/ChainSettings.h"
#include "dsp/SignalChain.h"
#include "processor/Controls.h"
#include "processor/EditorWidth.h"
#include "processor/MeterSource.h"
#include "update/VersionCheckerCloser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace veranto
{
/** The plug-in as the host drives it: the parameters of the control table (Controls.h), their
    snapshot for each chunk of audio handed to the signal chain, the splitting of host blocks
    into chunks the chain was prepared for, latency reporting, the saved state, and the readings
    the editor's meters show.
*/
class VerantoAudioProcessor
    : public juce::AudioProcessor
    , public MeterSource
{
public:
    VerantoAudioProcessor();
    ~VerantoAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    // The host's own bypass (the wrapper's "Bypass"): the delayed dry signal, crossfaded like BYPASS.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState apvts;

    // Written by the editor (message thread) and by state restoring (host thread).
    std::atomic<int> editorWidth { EditorWidth::byDefault };

    int getMaxBlockSize() const noexcept { return chain.getMaxBlockSize(); }
    double getCurrentSampleRate() const noexcept { return chain.getSampleRate(); }

    // Published for the editor by the audio thread once per chunk, read without a lock.
    const LevelMeter& getInputMeter() const noexcept { return chain.getInputMeter(); }
    const LevelMeter& getOutputMeter() const noexcept { return chain.getOutputMeter(); }
    Level getInputLevel() const noexcept override
    {
        return { getInputMeter().getLevelDb(), getInputMeter().isClipping() };
    }
    Level getOutputLevel() const noexcept override
    {
        return { getOutputMeter().getLevelDb(), getOutputMeter().isClipping() };
    }
    float getGainReductionDb() const noexcept override { return chain.getGainReductionDb(); }

    /** Where the editor leaves its version check when it closes. Every instance holds the
        process's closer, so the last instance to go waits for the checks handed over to end. */
    VersionCheckerCloser& getVersionCheckerCloser() const noexcept { return *versionCheckerCloser; }

private:
    ChainSettings readSettings (bool hostBypassed) const noexcept;
    void processHostBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept;

    // The parameters' atomic raw values, in host order; the audio thread reads them only here.
    std::array<std::atomic<float>*, Controls::count> rawValues {};

    SignalChain chain;

    VersionCheckerCloser::Reference versionCheckerCloser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerantoAudioProcessor)
};
} // namespace veranto
