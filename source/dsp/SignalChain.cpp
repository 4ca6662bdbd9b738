#include "dsp/SignalChain.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace veranto
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double parameterRampSeconds = 0.02;
constexpr double rampPieceSeconds = 0.001; // the longest piece while a ramp is under way
constexpr double runawayRms = 10000.0; // far beyond anything the chain can produce from finite input

// COMP_ROUTING's choices: the compressor before the tone stages, or after them.
enum Routing : int
{
    pre,
    post
};

CutFilters::Choices filterChoices (const ChainSettings& s) noexcept { return { s.hpfChoice(), s.lpfChoice() }; }
} // namespace

void SignalChain::prepare (double newSampleRate, int newMaxBlockSize, int numChannels, const ChainSettings& settings)
{
    StageSpec newSpec;
    newSpec.sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    newSpec.maxBlockSize = juce::jmax (1, newMaxBlockSize);
    newSpec.channels = juce::jlimit (1, 2, numChannels);

    inputMeter.prepare (newSpec);
    outputMeter.prepare (newSpec);
    meteredInput.setSize (newSpec.channels, newSpec.maxBlockSize);

    for (auto& smoother : smoothers)
        smoother.reset (newSpec.sampleRate, parameterRampSeconds);
    rampPieceSamples = juce::jmax (1, static_cast<int> (rampPieceSeconds * newSpec.sampleRate));

    inputGain.prepare (newSpec);
    outputGain.prepare (newSpec);
    saturation.prepare (newSpec);
    sourceVoicing.prepare (newSpec);
    cutFilters.prepare (newSpec);
    // Both routings alike, so that one can take over the other's state on the audio thread by
    // plain assignment, which then reuses the storage sized here.
    for (auto& routing : routings)
    {
        routing.toneStages.prepare (newSpec);
        routing.compressor.prepare (newSpec);
    }
    routingCrossfader.prepare (newSpec);

    const float fractionalLatency = saturation.getLatencyInSamples() + routings[0].compressor.getLatencyInSamples();
    latencySamples = static_cast<int> (std::nearbyint (fractionalLatency));
    bypass.prepare (newSpec, latencySamples);

    spec = newSpec;
    snapToSettings (settings);
}

void SignalChain::releaseResources() noexcept { saturation.resetOversampler(); }

void SignalChain::reset (const ChainSettings& settings)
{
    restart (settings);
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
    bypass.reset();
}

// Every stage from cleared state, at the settings without ramps.
void SignalChain::restart (const ChainSettings& settings) noexcept
{
    inputGain.reset();
    outputGain.reset();
    sourceVoicing.reset();
    cutFilters.reset();
    saturation.reset();
    for (auto& routing : routings)
    {
        routing.toneStages.reset();
        routing.compressor.reset();
    }
    snapToSettings (settings);
}

void SignalChain::snapToSettings (const ChainSettings& s) noexcept
{
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setCurrentAndTargetValue (s.*smoothedSettings[i]);

    inputGain.snap (gainFromDb (s.inGainDb));
    outputGain.snap (gainFromDb (s.outGainDb));
    for (auto& routing : routings)
        routing.toneStages.snap (s);

    sourceVoicing.snap (s.inputSourceChoice());
    cutFilters.snap (filterChoices (s));
    routingCrossfader.snap (s.compRoutingChoice());
}

// The settings with each smoothed one where its ramp stands at the end of the piece: the
// smoothers move once per piece; the stages interpolate within it.
ChainSettings SignalChain::advanceSmoothers (const ChainSettings& s, int numSamples) noexcept
{
    auto reached = s;
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].setTargetValue (s.*smoothedSettings[i]);
        reached.*smoothedSettings[i] = smoothers[i].skip (numSamples);
    }
    return reached;
}

// Whether a continuous setting is on its way to a new value, its target set for the next piece.
bool SignalChain::rampsUnderWay (const ChainSettings& s) noexcept
{
    bool underWay = false;
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].setTargetValue (s.*smoothedSettings[i]);
        underWay = underWay || smoothers[i].isSmoothing();
    }
    return underWay;
}

// Pieces of the chunk; while a ramp is under way, of at most 1 ms, as the stages move linearly
// across a piece to where the ramp stands at its end: a ramp then takes its 20 ms, to within one
// piece, however long the host's blocks are.
void SignalChain::processChunk (ChannelPair audio, const ChainSettings& settings) noexcept
{
    for (int start = 0; start < audio.samples;)
    {
        int length = audio.samples - start;
        if (rampsUnderWay (settings))
            length = juce::jmin (length, rampPieceSamples);

        processPiece (audio.slice (start, length), settings);
        start += length;
    }
}

void SignalChain::processPiece (ChannelPair audio, const ChainSettings& settings) noexcept
{
    bypass.pushDry (audio);
    if (bypass.update (settings.isBypassed()))
    {
        passBypassed (audio, settings);
        return;
    }
    if (bypass.takeReturnFromBypass())
        restart (settings);

    const auto smoothed = advanceSmoothers (settings, audio.samples);

    inputGain.process (audio, gainFromDb (smoothed.inGainDb));
    const auto meteredIn = ChannelPair::of (meteredInput, audio.channels, audio.samples);
    for (int c = 0; c < audio.channels; ++c)
        juce::FloatVectorOperations::copy (meteredIn.channel (c), audio.channel (c), audio.samples);

    sourceVoicing.process (audio, settings.inputSourceChoice());
    cutFilters.process (audio, filterChoices (settings));
    saturation.process (audio);

    // A new routing starts from the state of the one it replaces, which fades out over 10 ms.
    routingCrossfader.process (
        audio, settings.compRoutingChoice(),
        [this] (int incoming, int outgoing) { routings[(size_t) incoming] = routings[(size_t) outgoing]; },
        [this, &smoothed] (int routing, ChannelPair io) { runRouting (routing, io, smoothed); });

    outputGain.process (audio, gainFromDb (smoothed.outGainDb));

    bypass.crossfade (audio);

    muteIfRunaway (audio, settings);
    LevelMeter::processBoth (inputMeter, meteredIn, outputMeter, audio);
}

void SignalChain::runRouting (int routing, ChannelPair audio, const ChainSettings& smoothed) noexcept
{
    const float compressorAmount = smoothed.compressorAmount();
    auto& path = routings[(size_t) routing];
    if (routing == pre)
        path.compressor.process (audio, compressorAmount);
    path.toneStages.process (audio, smoothed);
    if (routing == post)
        path.compressor.process (audio, compressorAmount);
    gainReductionDb.store (path.compressor.getGainReductionDb(), std::memory_order_relaxed);
}

// Fully bypassed: the delayed input. The plug-in's own BYPASS meters it; the host's bypass takes
// the plug-in out of the signal path, so the meters go dark rather than freeze.
void SignalChain::passBypassed (ChannelPair audio, const ChainSettings& settings) noexcept
{
    bypass.copyDelayedInput (audio);
    // Bypassed or not, nothing non-finite reaches the host.
    muteIfRunaway (audio, settings);
    if (settings.hostBypassed)
    {
        inputMeter.reset();
        outputMeter.reset();
    }
    else
    {
        LevelMeter::processBoth (inputMeter, audio, outputMeter, audio);
    }
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

// The safety mute: a chunk whose RMS is not finite or runs away on any channel is silenced, and
// the chain starts again from cleared state.
void SignalChain::muteIfRunaway (ChannelPair audio, const ChainSettings& settings) noexcept
{
    for (int c = 0; c < audio.channels; ++c)
    {
        const float* x = audio.channel (c);
        double sumSquares = 0.0;
        for (int j = 0; j < audio.samples; ++j)
            sumSquares += static_cast<double> (x[j]) * static_cast<double> (x[j]);
        const double rms = std::sqrt (sumSquares / audio.samples);

        if (! std::isfinite (rms) || rms > runawayRms)
        {
            for (int channel = 0; channel < audio.channels; ++channel)
                juce::FloatVectorOperations::clear (audio.channel (channel), audio.samples);
            restart (settings);
            // A non-finite input sample also sits in the delay line; it must not come back
            // through the bypass a few samples later.
            bypass.clearDelay();
            return;
        }
    }
}
} // namespace veranto
