#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

class VerantoAudioProcessor : public juce::AudioProcessor
{
public:
    VerantoAudioProcessor();
    ~VerantoAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static constexpr int defaultEditorWidth = 650;
    static constexpr int minEditorWidth = 480;
    static constexpr int maxEditorWidth = 1600;

    juce::AudioProcessorValueTreeState apvts;

    // Written by the editor (message thread) and by state restoring (host thread).
    std::atomic<int> editorWidth { defaultEditorWidth };

    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }

protected:
    // One chunk of at most maxBlockSize samples, processed in place. Virtual only so that
    // tests can observe how host blocks are split.
    virtual void processChain (juce::AudioBuffer<float>& buffer);

private:
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* inGainParam = nullptr;
    std::atomic<float>* outGainParam = nullptr;
    std::atomic<float>* inputSourceParam = nullptr;
    std::atomic<float>* hpfStateParam = nullptr;
    std::atomic<float>* lpfStateParam = nullptr;
    std::atomic<float>* cuerpoParam = nullptr;
    std::atomic<float>* maderaParam = nullptr;
    std::atomic<float>* focoParam = nullptr;
    std::atomic<float>* brilloParam = nullptr;
    std::atomic<float>* compresorParam = nullptr;
    std::atomic<float>* compRoutingParam = nullptr;

    double currentSampleRate = 44100.0;

    // Published to the editor: read on the message thread while the audio thread writes.
    std::atomic<float> gainReductionDb { 0.0f };

    int maxBlockSize = 0;

    void keepCurrentValuesForMissingParameters (juce::XmlElement& xml) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerantoAudioProcessor)
};
