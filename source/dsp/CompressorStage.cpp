#include "dsp/CompressorStage.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<juce::dsp::Oversampling<float>> CompressorStage::makeOversampler (int channels)
{
    using OS = juce::dsp::Oversampling<float>;
    return std::make_unique<OS> (static_cast<size_t> (std::clamp (channels, 1, 2)), size_t { 1 },
                                 OS::filterHalfBandPolyphaseIIR, true, false);
}

void CompressorStage::prepare (double sampleRate, int newNumChannels, int newMaxBlockSize)
{
    numChannels = std::clamp (newNumChannels, 1, 2);
    maxBlockSize = std::max (1, newMaxBlockSize);
    oversampler = makeOversampler (numChannels);
    oversampler->initProcessing (static_cast<size_t> (maxBlockSize));

    baseSampleRate = sampleRate;
    oversampledRate = 2.0 * sampleRate;
    gain = 1.0;
    attackCoeff = 1.0 - std::exp (-1.0 / (oversampledRate * 0.0015));
}

void CompressorStage::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
    releaseCounter = 0;
    gain = 1.0;
}

bool CompressorStage::process (juce::AudioBuffer<float>& buffer, float amount) noexcept
{
    if (oversampler == nullptr)
        return false;

    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    if (channels <= 0 || numSamples <= 0)
        return false;

    const float makeup = 0.95f * std::pow (10.0f, (amount * 14.0f * 0.5f) / 20.0f);
    const double sens = static_cast<double> (amount * amount * 15.0f);

    float minGain = 1.0f;
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int n = std::min (maxBlockSize, numSamples - start);
        minGain = std::min (minGain, processPiece (buffer, channels, start, n, makeup, sens));
    }

    gainReductionDb = 20.0f * std::log10 (std::max (minGain, 1.0e-6f));
    return true;
}

float CompressorStage::processPiece (juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples,
                                     float makeup, double sens) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                        static_cast<size_t> (start), static_cast<size_t> (numSamples));
    auto up = oversampler->processSamplesUp (block);

    // The oversampler's own buffer may have more channels than this chunk: use only ours.
    float* const x0 = up.getChannelPointer (0);
    float* const x1 = channels > 1 ? up.getChannelPointer (1) : nullptr;
    const size_t m = up.getNumSamples();

    float minGain = 1.0f;

    for (size_t i = 0; i < m; ++i)
    {
        float p = std::abs (x0[i]);
        if (x1 != nullptr)
            p = std::max (p, std::abs (x1[i]));

        // Static curve, no threshold or knee.
        const double target = 1.0 / (std::max (sens * static_cast<double> (p), 0.0) * 0.75 + 1.0);

        // Ballistics.
        float mg;
        if (gain > target)
        {
            // Attack: 1.5 ms at the oversampled rate.
            releaseCounter = 0;
            gain = gain + (target - gain) * attackCoeff;
            mg = std::clamp (static_cast<float> (gain), 0.001f, 1.0f);
        }
        else if (gain >= 0.999999999)
        {
            // Rest.
            gain = 1.0;
            mg = 1.0f;
        }
        else
        {
            // Release: time constant 0.06 s + 4.5 s × (1 - gain), re-evaluated every 8 samples.
            if (--releaseCounter <= 0)
            {
                releaseCounter = 8;
                releaseCoeff = 1.0 - std::exp (-1.0 / (((1.0 - gain) * 4.5 + 0.06) * oversampledRate));
            }
            gain = gain + (target - gain) * releaseCoeff;
            mg = std::clamp (static_cast<float> (gain), 0.001f, 1.0f);
        }

        minGain = std::min (minGain, mg);

        // Make-up and the soft limiter 1.05 × T.
        const float s = mg * makeup;
        x0[i] = 1.05f * fastTanh (std::clamp (s * x0[i], -fastTanhClamp, fastTanhClamp));
        if (x1 != nullptr)
            x1[i] = 1.05f * fastTanh (std::clamp (s * x1[i], -fastTanhClamp, fastTanhClamp));
    }

    oversampler->processSamplesDown (block);
    return minGain;
}
