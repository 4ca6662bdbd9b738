#pragma once

#include "dsp/BypassCrossfade.h"
#include "dsp/ChainSettings.h"
#include "dsp/ChannelPair.h"
#include "dsp/ChoiceCrossfader.h"
#include "dsp/CompressorStage.h"
#include "dsp/CutFilters.h"
#include "dsp/GainRamp.h"
#include "dsp/LevelMeter.h"
#include "dsp/SaturationStage.h"
#include "dsp/SourceVoicing.h"
#include "dsp/StageSpec.h"
#include "dsp/ToneStages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace veranto
{
/** The preamp's whole signal chain, for one or two channels:

    input gain -> input meter -> source voicing -> HPF -> LPF -> saturation (4x) -> compressor
    before the tone stages ("Pre") -> tone stages -> or the compressor after them ("Post") ->
    output gain -> bypass crossfade against the delayed input -> safety mute -> output meter.

    Continuous settings ramp, choices and the bypass crossfade, whatever the host's block size.
    Output that is not finite or runs away is muted and the chain starts again from cleared
    state. process() neither allocates nor locks; prepare() sizes everything.
*/
class SignalChain
{
public:
    /** Designs every stage for the rate (a non-positive rate counts as 44100 Hz), for chunks of
        at most maxBlockSize samples (at least 1) and 1 or 2 channels, starting at settings
        without ramps. Allocates. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const ChainSettings& settings);

    /** Clears every stage, the delay line and the gain reduction; the next chunk starts at
        settings without ramps or fades. */
    void reset (const ChainSettings& settings);

    /** The host has stopped processing: the saturation's oversampler forgets its state. */
    void releaseResources() noexcept;

    /** A block, in place, in chunks of at most the prepared size, each with the settings
        readSettings() gives when it starts. A block with more channels than prepared, or none,
        passes untouched. */
    template <typename ReadSettings>
    void process (juce::AudioBuffer<float>& buffer, ReadSettings&& readSettings) noexcept
    {
        const int numChannels = buffer.getNumChannels();
        const int numSamples = buffer.getNumSamples();
        if (numChannels == 0 || numSamples == 0 || numChannels > spec.channels)
            return;

        const auto audio = ChannelPair::of (buffer);
        for (int start = 0; start < numSamples; start += spec.maxBlockSize)
            processChunk (audio.slice (start, juce::jmin (spec.maxBlockSize, numSamples - start)), readSettings());
    }

    /** A block at the same settings throughout. */
    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept
    {
        process (buffer, [&settings] { return settings; });
    }

    /** Both oversamplers' fractional latencies, summed and rounded (half to even). */
    int getLatencySamples() const noexcept { return latencySamples; }

    double getSampleRate() const noexcept { return spec.sampleRate; }
    int getMaxBlockSize() const noexcept { return spec.maxBlockSize; }

    // What the editor shows: written once per chunk, read from any thread without a lock.
    const LevelMeter& getInputMeter() const noexcept { return inputMeter; }
    const LevelMeter& getOutputMeter() const noexcept { return outputMeter; }
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The compressor with the tone stages, as one routing runs them. There is one for each
    // routing, so that a change of routing can crossfade from the one to the other.
    struct RoutingPath
    {
        CompressorStage compressor;
        ToneStages toneStages;
    };

    void processChunk (ChannelPair audio, const ChainSettings& settings) noexcept;
    void processPiece (ChannelPair audio, const ChainSettings& settings) noexcept;
    bool rampsUnderWay (const ChainSettings& settings) noexcept;
    void runRouting (int routing, ChannelPair audio, const ChainSettings& smoothed) noexcept;
    void restart (const ChainSettings& settings) noexcept;
    void snapToSettings (const ChainSettings& settings) noexcept;
    ChainSettings advanceSmoothers (const ChainSettings& settings, int numSamples) noexcept;
    void passBypassed (ChannelPair audio, const ChainSettings& settings) noexcept;
    void muteIfRunaway (ChannelPair audio, const ChainSettings& settings) noexcept;

    // What every stage is prepared for; no samples and no channels until prepared, so that every
    // chunk passes untouched.
    StageSpec spec { 44100.0, 0, 0 };
    int latencySamples = 0;
    int rampPieceSamples = 1; // the longest piece while a 20 ms ramp is under way: 1 ms

    LevelMeter inputMeter, outputMeter;
    // The chunk as the input meter reads it (after the input gain), metered at the end of the
    // chunk beside the output.
    juce::AudioBuffer<float> meteredInput;
    // The continuous settings' 20 ms ramps, in the order of smoothedSettings.
    std::array<Smoother, std::size (smoothedSettings)> smoothers;
    GainRamp inputGain, outputGain;
    SourceVoicing sourceVoicing;
    CutFilters cutFilters;
    SaturationStage saturation;
    std::array<RoutingPath, ChainSettings::compRoutingChoices> routings; // by COMP_ROUTING's choice: "Pre", "Post"
    ChoiceCrossfader routingCrossfader;
    BypassCrossfade bypass;

    std::atomic<float> gainReductionDb { 0.0f };
};
} // namespace veranto
