#include "dsp/SignalChain.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double parameterRampSeconds = 0.02;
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

    saturation.prepare (sampleRate, channels, maxBlockSize);
    sourceVoicing.prepare (sampleRate);
    filterBank.prepare (sampleRate);
    toneStages.prepare (sampleRate, maxBlockSize);
    compressor.prepare (sampleRate, channels, maxBlockSize);

    const float fractionalLatency = saturation.getLatencyInSamples() + compressor.getLatencyInSamples();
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
    toneStages.reset();
    compressor.reset();
    snapToSettings (settings);
}

void SignalChain::snapToSettings (const ChainSettings& s) noexcept
{
    const auto targets = smoothedTargets (s);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setCurrentAndTargetValue (targets[i]);

    inputGain.snap (gainFromDb (s.inGainDb));
    outputGain.snap (gainFromDb (s.outGainDb));
    toneStages.snap ({ s.cuerpoDb, s.maderaDb, s.focoDb, s.brilloDb });

    sourceVoicing.snap (s.inputSourceChoice());
    filterBank.snap (s.hpfChoice(), s.lpfChoice());
}

// The smoothers move once per chunk; the stages interpolate within it.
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

void SignalChain::process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept
{
    // Nothing to do, or more channels than the chain has state for: pass untouched.
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || numChannels > preparedChannels)
        return;

    const bool bypassed = settings.isBypassed();
    bool withDryPath = bypass.canHandle (numChannels, numSamples);

    if (! withDryPath)
    {
        // A chunk longer than prepared has no dry path: bypassed, it passes as it came.
        if (bypassed)
        {
            muteIfRunaway (buffer, numChannels, numSamples, settings);
            inputMeter.process (buffer);
            outputMeter.process (buffer);
            return;
        }
    }
    else
    {
        bypass.pushDry (buffer, numChannels, numSamples);
        if (bypass.update (bypassed))
        {
            passBypassed (buffer, numChannels, numSamples, settings);
            return;
        }
        if (bypass.takeReturnFromBypass())
            restart (settings);
    }

    const auto values = advanceSmoothers (settings, numSamples);

    inputGain.process (buffer, numChannels, numSamples, gainFromDb (values.inGainDb));
    inputMeter.process (buffer);

    sourceVoicing.process (buffer, numChannels, numSamples, crossfadeScratch, settings.inputSourceChoice());
    filterBank.process (buffer, numChannels, numSamples, crossfadeScratch, settings.hpfChoice(), settings.lpfChoice());
    saturation.process (buffer);

    const float amount = settings.compressorAmount();
    const bool compressorAfterTone = settings.compressorAfterToneStages();
    if (! compressorAfterTone)
        runCompressor (buffer, amount);
    toneStages.process (buffer, values.tone);
    if (compressorAfterTone)
        runCompressor (buffer, amount);

    outputGain.process (buffer, numChannels, numSamples, gainFromDb (values.outGainDb));

    if (withDryPath)
        bypass.crossfade (buffer, numChannels, numSamples);

    muteIfRunaway (buffer, numChannels, numSamples, settings);
    outputMeter.process (buffer);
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

void SignalChain::runCompressor (juce::AudioBuffer<float>& buffer, float amount) noexcept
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
