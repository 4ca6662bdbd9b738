#include "dsp/SignalChain.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double parameterRampSeconds = 0.02;
constexpr double rampPieceSeconds = 0.001; // the longest piece while a ramp is under way
constexpr double runawayRms = 10000.0; // far beyond anything the chain can produce from finite input

// The settings that move over 20 ms, in the smoothers' order.
enum Smoothed : size_t { inGain, outGain, cuerpo, madera, foco, brillo };
std::array<float, 6> smoothedTargets (const ChainSettings& s) noexcept
{
    return { s.inGainDb, s.outGainDb, s.cuerpoDb, s.maderaDb, s.focoDb, s.brilloDb };
}
} // namespace

void SignalChain::prepare (double newSampleRate, int newMaxBlockSize, int numChannels, const ChainSettings& settings)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    maxBlockSize = juce::jmax (1, newMaxBlockSize);
    const int channels = juce::jlimit (1, 2, numChannels);

    inputMeter.prepare (sampleRate);
    outputMeter.prepare (sampleRate);

    for (auto& smoother : smoothers)
        smoother.reset (sampleRate, parameterRampSeconds);
    rampPieceSamples = juce::jmax (1, static_cast<int> (rampPieceSeconds * sampleRate));

    saturation.prepare (sampleRate, channels, maxBlockSize);
    sourceVoicing.prepare (sampleRate);
    filterBank.prepare (sampleRate);
    // Both routings alike, so that one can take over the other's state on the audio thread by
    // plain assignment, which then reuses the storage sized here.
    for (auto& routing : routings)
    {
        routing.toneStages.prepare (sampleRate, maxBlockSize);
        routing.compressor.prepare (sampleRate, channels, maxBlockSize);
    }
    routingCrossfader.prepare (sampleRate);

    const float fractionalLatency = saturation.getLatencyInSamples() + routings[0].compressor.getLatencyInSamples();
    latencySamples = static_cast<int> (std::nearbyint (fractionalLatency));

    if (crossfadeScratch.getNumChannels() != channels || crossfadeScratch.getNumSamples() != maxBlockSize)
        crossfadeScratch.setSize (channels, maxBlockSize);
    crossfadeScratch.clear();
    bypass.prepare (sampleRate, channels, maxBlockSize, latencySamples, settings.bypass > 0.5f);

    snapToSettings (settings);
    preparedChannels = channels;
}

void SignalChain::releaseResources() noexcept
{
    saturation.resetOversampler();
}

void SignalChain::reset (const ChainSettings& settings)
{
    restart (settings);
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
    bypass.reset();
}

// Every stage from cleared state, at the settings without ramps.
void SignalChain::restart (const ChainSettings& settings) noexcept
{
    sourceVoicing.reset();
    filterBank.reset();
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
    const auto targets = smoothedTargets (s);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setCurrentAndTargetValue (targets[i]);

    inputGain.snap (gainFromDb (s.inGainDb));
    outputGain.snap (gainFromDb (s.outGainDb));
    for (auto& routing : routings)
        routing.toneStages.snap ({ s.cuerpoDb, s.maderaDb, s.focoDb, s.brilloDb });

    sourceVoicing.snap (s.inputSourceChoice());
    filterBank.snap (s.hpfChoice(), s.lpfChoice());
    routingCrossfader.snap (s.compRoutingChoice());
}

// The smoothers move once per piece; the stages interpolate within it.
SignalChain::SmoothedValues SignalChain::advanceSmoothers (const ChainSettings& s, int numSamples) noexcept
{
    const auto targets = smoothedTargets (s);
    std::array<float, 6> reached {};
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].setTargetValue (targets[i]);
        reached[i] = smoothers[i].skip (numSamples);
    }
    return { reached[inGain], reached[outGain], { reached[cuerpo], reached[madera], reached[foco], reached[brillo] } };
}

// Whether a continuous setting is on its way to a new value, its target set for the next piece.
bool SignalChain::rampsUnderWay (const ChainSettings& s) noexcept
{
    const auto targets = smoothedTargets (s);
    bool underWay = false;
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].setTargetValue (targets[i]);
        underWay = underWay || smoothers[i].isSmoothing();
    }
    return underWay;
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept
{
    // Nothing to do, or more channels than the chain has state for: pass untouched.
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || numChannels > preparedChannels)
        return;

    // Pieces of at most the prepared size; while a ramp is under way, of at most 1 ms, as the
    // stages move linearly across a piece to where the ramp stands at its end: a ramp then
    // takes its 20 ms, to within one piece, however long the host's blocks are.
    for (int start = 0; start < numSamples;)
    {
        int length = juce::jmin (numSamples - start, maxBlockSize);
        if (rampsUnderWay (settings))
            length = juce::jmin (length, rampPieceSamples);

        if (length == numSamples)
        {
            processPiece (buffer, numChannels, numSamples, settings);
            return;
        }

        // A view on the host's memory: nothing is copied or allocated.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processPiece (piece, numChannels, length, settings);
        start += length;
    }
}

void SignalChain::processPiece (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                const ChainSettings& settings) noexcept
{
    bypass.pushDry (buffer, numChannels, numSamples);
    if (bypass.update (settings.isBypassed()))
    {
        passBypassed (buffer, numChannels, numSamples, settings);
        return;
    }
    if (bypass.takeReturnFromBypass())
        restart (settings);

    const auto values = advanceSmoothers (settings, numSamples);

    inputGain.process (buffer, numChannels, numSamples, gainFromDb (values.inGainDb));
    inputMeter.process (buffer);

    sourceVoicing.process (buffer, numChannels, numSamples, crossfadeScratch, settings.inputSourceChoice());
    filterBank.process (buffer, numChannels, numSamples, crossfadeScratch, settings.hpfChoice(), settings.lpfChoice());
    saturation.process (buffer);

    // A new routing starts from the state of the one it replaces, which fades out over 10 ms.
    routingCrossfader.process (
        buffer, numChannels, numSamples, crossfadeScratch, settings.compRoutingChoice(),
        [this] (int routing) { routings[(size_t) routing] = routings[(size_t) routingCrossfader.previous]; },
        [this, &settings, &values] (int routing, juce::AudioBuffer<float>& audio, int channels, int samples)
        { runRouting (routing, audio, channels, samples, settings, values.tone); });

    outputGain.process (buffer, numChannels, numSamples, gainFromDb (values.outGainDb));

    bypass.crossfade (buffer, numChannels, numSamples);

    muteIfRunaway (buffer, numChannels, numSamples, settings);
    outputMeter.process (buffer);
}

// The compressor before the tone stages ("Pre", 0) or after them ("Post", 1).
void SignalChain::runRouting (int routing, juce::AudioBuffer<float>& audio, int numChannels, int numSamples,
                              const ChainSettings& settings, const ToneStages::Values& tone) noexcept
{
    auto& path = routings[(size_t) routing];
    // The stages take the whole buffer: the crossfade's scratch is longer than the piece.
    juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), numChannels, numSamples);
    const float amount = settings.compressorAmount();
    if (routing == 0)
        runCompressor (path.compressor, view, amount);
    path.toneStages.process (view, tone);
    if (routing == 1)
        runCompressor (path.compressor, view, amount);
}

// Fully bypassed: the delayed input. The plug-in's own BYPASS meters it; the host's bypass takes
// the plug-in out of the signal path, so the meters go dark rather than freeze.
void SignalChain::passBypassed (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                const ChainSettings& settings) noexcept
{
    bypass.copyDelayedInput (buffer, numChannels, numSamples);
    // Bypassed or not, nothing non-finite reaches the host.
    muteIfRunaway (buffer, numChannels, numSamples, settings);
    if (settings.hostBypassed)
    {
        inputMeter.reset();
        outputMeter.reset();
    }
    else
    {
        inputMeter.process (buffer);
        outputMeter.process (buffer);
    }
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

void SignalChain::runCompressor (CompressorStage& compressor, juce::AudioBuffer<float>& buffer, float amount) noexcept
{
    if (compressor.process (buffer, amount))
        gainReductionDb.store (compressor.getGainReductionDb(), std::memory_order_relaxed);
}

// The safety mute: a chunk whose RMS is not finite or runs away on any channel is silenced, and
// the chain starts again from cleared state.
void SignalChain::muteIfRunaway (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                 const ChainSettings& settings) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = buffer.getReadPointer (c);
        double sumSquares = 0.0;
        for (int j = 0; j < numSamples; ++j)
            sumSquares += static_cast<double> (x[j]) * static_cast<double> (x[j]);
        const double rms = std::sqrt (sumSquares / numSamples);

        if (! std::isfinite (rms) || rms > runawayRms)
        {
            if (! buffer.hasBeenCleared())
                buffer.clear();
            restart (settings);
            // A non-finite input sample also sits in the delay line; it must not come back
            // through the bypass a few samples later.
            bypass.clearDelay();
            return;
        }
    }
}
