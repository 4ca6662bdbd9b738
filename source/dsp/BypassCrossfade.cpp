/*
 * Delays the dry input through a circular line so it lines up with the processed path, and fades
 * between the two with a linear smoother. Per chunk, pushDry fills delayedInput first. update then
 * sets the fade target and reports a full bypass, and copyDelayedInput or crossfade writes the
 * output. takeReturnFromBypass reports, once, that a full bypass has ended.
 */
#include "dsp/BypassCrossfade.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veranto
{
namespace
{
template <typename Buffer>
void resizeAndClear (Buffer& buffer, int channels, int samples)
{
    // Reallocates only when the shape changes; clearing happens every time.
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
    buffer.clear();
}
} // namespace

void BypassCrossfade::prepare (const StageSpec& spec, int latencySamples)
{
    latency = latencySamples;
    // The extra slot keeps the length at least 1, so the modulo in pushDry never divides by zero
    // at zero latency.
    resizeAndClear (delayLine, spec.channels, latencySamples + 1);
    resizeAndClear (delayedInput, spec.channels, spec.maxBlockSize);
    fadeWeights.assign (static_cast<size_t> (spec.maxBlockSize), 0.0f);
    writePosition = 0;

    dryWeight.reset (spec.sampleRate, fadeSeconds);
    returnPending = false;
    snapAtNextChunk = true;
}

void BypassCrossfade::reset() noexcept
{
    if (delayLine.getNumChannels() > 0 && delayLine.getNumSamples() > 0)
    {
        delayLine.clear();
        writePosition = 0;
    }
    snapAtNextChunk = true;
}

void BypassCrossfade::pushDry (ChannelPair input) noexcept
{
    // The line holds the last latency + 1 input samples, sample i at (i mod its length). Output
    // sample j is input sample j - latency: from the line while that came with an earlier
    // chunk, straight from the input after that; then the line takes this chunk's last samples.
    const int lineLength = delayLine.getNumSamples();
    const int start = writePosition;
    const int numSamples = input.samples;
    // Example: latency 64, chunk 256: dry[0..63] come from the line and dry[64..255] are
    // in[0..191]. With a chunk of 32, all 32 come from the line.
    const int fromLine = std::min (latency, numSamples);
    // Only the chunk's last lineLength samples can still be needed; earlier ones would be
    // overwritten anyway.
    const int kept = std::min (lineLength, numSamples);

    for (int c = 0; c < input.channels; ++c)
    {
        const float* in = input.channel (c);
        float* line = delayLine.getWritePointer (c);
        float* dry = delayedInput.getWritePointer (c);

        // Reads from latency behind the write position, wrapping once. Example: start 10, latency
        // 64, length 65 gives r = 11, the oldest sample.
        int r = start - latency;
        if (r < 0)
            r += lineLength;
        for (int j = 0; j < fromLine; ++j)
        {
            dry[j] = line[r];
            if (++r == lineLength)
                r = 0;
        }
        if (numSamples > fromLine)
            juce::FloatVectorOperations::copy (dry + fromLine, in, numSamples - fromLine);

        // Starts writing where sample numSamples - kept falls, keeping every input sample at its
        // index mod the length.
        int w = (start + numSamples - kept) % lineLength;
        for (int j = numSamples - kept; j < numSamples; ++j)
        {
            line[w] = in[j];
            if (++w == lineLength)
                w = 0;
        }
    }

    writePosition = (start + numSamples) % lineLength;
}

bool BypassCrossfade::update (bool bypassed) noexcept
{
    if (snapAtNextChunk)
    {
        // Jumps to the bypass state so the first chunk has no fade.
        dryWeight.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);
        snapAtNextChunk = false;
    }
    dryWeight.setTargetValue (bypassed ? 1.0f : 0.0f);

    // Full bypass waits until the fade to dry has finished.
    const bool fullyBypassed = bypassed && ! dryWeight.isSmoothing();
    if (fullyBypassed)
        returnPending = true;
    return fullyBypassed;
}

void BypassCrossfade::copyDelayedInput (ChannelPair output) const noexcept
{
    for (int c = 0; c < output.channels; ++c)
    {
        const float* dry = delayedInput.getReadPointer (c);
        float* out = output.channel (c);
        for (int j = 0; j < output.samples; ++j)
            out[j] = std::abs (dry[j]) < std::numeric_limits<float>::min() ? 0.0f : dry[j];
    }
}

bool BypassCrossfade::takeReturnFromBypass() noexcept
{
    const bool pending = returnPending;
    returnPending = false;
    return pending;
}

void BypassCrossfade::crossfade (ChannelPair output) noexcept
{
    // Once the smoother has settled there is nothing to mix.
    if (! dryWeight.isSmoothing())
        return;

    const int numSamples = output.samples;
    // One weight per sample, shared by every channel so both fade in step; fadeWeights holds
    // maxBlockSize entries.
    for (int j = 0; j < numSamples; ++j)
        fadeWeights[static_cast<size_t> (j)] = dryWeight.getNextValue();
    for (int c = 0; c < output.channels; ++c)
    {
        float* out = output.channel (c);
        const float* dry = delayedInput.getReadPointer (c);
        for (int j = 0; j < numSamples; ++j)
            out[j] += (dry[j] - out[j]) * fadeWeights[static_cast<size_t> (j)];
    }
}
} // namespace veranto
