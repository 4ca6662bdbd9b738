#include "dsp/SaturationStage.h"

#include "dsp/FastTanh.h"

void SaturationStage::prepare (double sampleRate, int numChannels, int maxBlockSize)
{
    constexpr int twoTimesTwo = 2; // stages of 2x
    channels = numChannels;
    oversampler.prepare (numChannels, twoTimesTwo, maxBlockSize);
    prepared = true;
    for (auto& blocker : dcBlockers)
        blocker.prepare (sampleRate);
}

void SaturationStage::reset() noexcept
{
    resetOversampler();
    for (auto& blocker : dcBlockers)
        blocker.reset();
}

void SaturationStage::resetOversampler() noexcept
{
    oversampler.reset();
}

float SaturationStage::getLatencyInSamples() const noexcept
{
    return prepared ? oversampler.getLatencyInSamples() : 0.0f;
}

void SaturationStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto block = ChannelPair::of (buffer, channels);
    if (! prepared || block.isEmpty())
        return;
    const int numChannels = block.channels;
    const int numSamples = block.samples;

    const auto up = oversampler.processUp (block);
    // Four samples at a time (the same results as one by one), the rest one by one.
    const auto shape = [&up] (float* x)
    {
        int i = 0;
        for (; i + 4 <= up.samples; i += 4)
            saturationCurve (Float4::load (x + i)).store (x + i);
        for (; i < up.samples; ++i)
            x[i] = saturationCurve (x[i]);
    };
    shape (up.x0);
    if (numChannels > 1)
        shape (up.x1);

    oversampler.processDown (block);

    if (numChannels > 1)
        DcBlocker::processPair (dcBlockers[0], dcBlockers[1], buffer.getWritePointer (0), buffer.getWritePointer (1),
                                numSamples);
    else
        dcBlockers[0].process (buffer.getWritePointer (0), numSamples);
}
