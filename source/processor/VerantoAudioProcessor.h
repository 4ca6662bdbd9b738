#pragma once

#include "dsp/BandDetector.h"
#include "dsp/ChoiceCrossfader.h"
#include "dsp/CompressorStage.h"
#include "dsp/DcBlocker.h"
#include "dsp/FilterSection.h"
#include "dsp/InputVoicing.h"
#include "dsp/LevelMeter.h"
#include "dsp/SvfEqBand.h"
#include "dsp/TptBandPass.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VerantoAudioProcessor : public juce::AudioProcessor
{
public:
    VerantoAudioProcessor();
    ~VerantoAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    // The host's own bypass (the wrapper's "Bypass"): the delayed dry signal, crossfaded like BYPASS.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlockBypassed;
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
    int getLatencyOfChain() const noexcept { return latencySamples; }

    // Published for the editor: written by the audio thread once per chunk, read without a lock.
    const LevelMeter& getInputMeter() const noexcept { return inputMeter; }
    const LevelMeter& getOutputMeter() const noexcept { return outputMeter; }
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }

protected:
    // One chunk of at most maxBlockSize samples, processed in place. Virtual only so that
    // tests can observe how host blocks are split.
    virtual void processChain (juce::AudioBuffer<float>& buffer);

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using Oversampler = juce::dsp::Oversampling<float>;

    void processHostBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void resetDspState();
    void snapSmoothersToParameters();
    void pushDryDelay (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void applyGainRamp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float& lastGain,
                        float newGain) const noexcept;
    bool muteIfRunaway (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void processInputSource (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int choice);
    void processSaturation (juce::AudioBuffer<float>& buffer);
    void runCompressor (juce::AudioBuffer<float>& buffer, float amount);

    // Tone stages
    void prepareToneStages (double sampleRate);
    void resetToneStages();
    void computeBrilloCoefficients (float brilloDb, std::array<float, 5>& coefficients) const;
    // The tone controls' values for one chunk (block-end smoother values, in dB).
    struct ToneValues
    {
        float cuerpoDb, maderaDb, focoDb, focoCompDb, brilloDb, brilloCompDb;
    };
    void processToneStages (juce::AudioBuffer<float>& buffer, const ToneValues& values);
    void runToneStages (juce::AudioBuffer<float>& buffer, const ToneValues& values,
                        const std::array<float, 5>& newBrilloCoeffs, bool cuerpoOn, bool maderaOn, bool focoOn,
                        bool brilloOn) noexcept;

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

    LevelMeter inputMeter;
    LevelMeter outputMeter;

    std::unique_ptr<Oversampler> saturationOversampler;
    std::array<DcBlocker, 2> dcBlockers;
    int latencySamples = 0;
    int preparedChannels = 0;

    juce::AudioBuffer<float> dryDelayLine;
    juce::AudioBuffer<float> dryBuffer;
    int dryDelayWritePos = 0;
    std::vector<float> bypassRamp;
    Smoother bypassSmoother; // 0 = processed, 1 = dry
    bool needsResetAfterBypass = false;
    // Set for each host block on the audio thread: the host bypass is engaged for it.
    bool hostBypassEngaged = false;
    // The first chunk after preparing or resetting starts at its bypass state without a fade:
    // nothing has been played yet, and a project restored with the host bypass engaged must be
    // bypassed (and aligned) from its first sample.
    bool snapBypassAtNextChunk = true;

    float lastCuerpoDb = 0.0f;
    float lastFocoDb = 0.0f;
    float lastFocoCompDb = 0.0f;
    float lastBrilloCompDb = 0.0f;
    float lastMaderaDb = 0.0f;
    float lastBrilloDb = 0.0f;
    bool cuerpoActive = true;
    bool focoActive = true;
    bool brilloActive = true;
    bool maderaActive = true;
    bool maderaPrepared = false;

    ChoiceCrossfader inputSourceSwitch;
    ChoiceCrossfader hpfSwitch;
    ChoiceCrossfader lpfSwitch;
    juce::AudioBuffer<float> switchScratch;

    Smoother inGainSmoother, outGainSmoother, cuerpoSmoother, maderaSmoother, focoSmoother, brilloSmoother;

    InputVoicing voicingLine1;
    InputVoicing voicingLine2;
    std::array<FilterSection, 3> hpfSections;
    std::array<FilterSection, 3> lpfSections;

    std::array<SvfEqBand, 2> cuerpoBands;
    std::array<SvfEqBand, 2> maderaBands;
    std::array<SvfEqBand, 2> maderaLowCompBands;
    std::array<SvfEqBand, 2> maderaMidCompBands;
    std::array<TptBandPass, 2> maderaDetectFilters;
    BandDetector maderaDetector;
    std::array<SvfEqBand, 2> focoBands;
    std::array<SvfEqBand, 2> focoCompBands;
    double brilloShelfSampleRate = 44100.0;
    float brilloShelfFreq = 9000.0f;
    float brilloShelfQ = 0.5f;
    std::array<float, 2> brilloZ1 {};
    std::array<float, 2> brilloZ2 {};
    std::array<float, 5> brilloCoeffs { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // b0, b1, b2, a1, a2 over a0

    float lastInGain = 1.0f;
    float lastOutGain = 1.0f;

    std::array<SvfEqBand, 2> brilloCompBands;
    // MADERA's per-sample boost and companion-cut gains, from its detection pass (maxBlockSize each).
    std::vector<float> maderaBoostGains, maderaCompGains;

    CompressorStage compressor;

    // Published to the editor: read on the message thread while the audio thread writes.
    std::atomic<float> gainReductionDb { 0.0f };

    int maxBlockSize = 0;

    void normaliseRestoredState (juce::ValueTree& tree) const;
    static bool isReadableStateText (const void* data, int sizeInBytes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerantoAudioProcessor)
};
