#include "dsp/SaturationStage.h"

#include "dsp/FastTanh.h"

void SaturationStage::prepare (double sampleRate, int numChannels, int maxBlockSize)
{
    constexpr size_t twoTimesTwo = 2; // stages of 2x
    channels = numChannels;
    oversampler = std::make_unique<Oversampler> (static_cast<size_t> (numChannels), twoTimesTwo,
                                                 Oversampler::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing (static_cast<size_t> (maxBlockSize));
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
    if (oversampler != nullptr)
        oversampler->reset();
}

float SaturationStage::getLatencyInSamples() const noexcept
{
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f;
}

void SaturationStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = juce::jmin (buffer.getNumChannels(), channels);
    const int numSamples = buffer.getNumSamples();
    if (oversampler == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                        static_cast<size_t> (numSamples));
    auto up = oversampler->processSamplesUp (block);
    const size_t upSamples = up.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        float* x = up.getChannelPointer (static_cast<size_t> (c));
        for (size_t i = 0; i < upSamples; ++i)
            x[i] = saturationCurve (x[i]);
    }

    oversampler->processSamplesDown (block);

    if (numChannels > 1)
        DcBlocker::processPair (dcBlockers[0], dcBlockers[1], buffer.getWritePointer (0), buffer.getWritePointer (1),
                                numSamples);
    else
        dcBlockers[0].process (buffer.getWritePointer (0), numSamples);
}
