#include "dsp/CompressorStage.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

void CompressorStage::prepare (double sampleRate, int newNumChannels, int newMaxBlockSize)
{
    numChannels = std::clamp (newNumChannels, 1, 2);
    maxBlockSize = std::max (1, newMaxBlockSize);
    // One 2x stage, the framework's half-band polyphase IIR at maximum quality.
    oversampler.prepare (numChannels, 1, maxBlockSize);
    targetScratch.assign ((size_t) (2 * maxBlockSize), 0.0);
    driveScratch.assign ((size_t) (2 * maxBlockSize), 0.0f);
    prepared = true;

    oversampledRate = 2.0 * sampleRate;
    gain = 1.0;
    attackCoeff = onePoleCoefficient (attackSeconds, oversampledRate);
}

void CompressorStage::reset() noexcept
{
    oversampler.reset();
    releaseCounter = 0;
    gain = 1.0;
}

bool CompressorStage::process (juce::AudioBuffer<float>& buffer, float amount) noexcept
{
    if (! prepared)
        return false;

    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    if (channels <= 0 || numSamples <= 0)
        return false;

    const float makeup = 0.95f * std::pow (10.0f, (amount * 14.0f * 0.5f) / 20.0f);
    const double sensitivity = static_cast<double> (amount * amount * 15.0f);

    float minGain = 1.0f;
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        minGain = std::min (minGain, processPiece (buffer, channels, start, length, makeup, sensitivity));
    }

    gainReductionDb = 20.0f * std::log10 (std::max (minGain, 1.0e-6f));
    return true;
}

double CompressorStage::releaseCoefficient (double y) noexcept
{
    if (y > 1.0e-3)
        return 1.0 - std::exp (-y);
    return y * (1.0 - y * (0.5 - y * (1.0 / 6.0 - y * (1.0 / 24.0))));
}

float CompressorStage::processPiece (juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples,
                                     float makeup, double sensitivity) noexcept
{
    auto block = ChannelPair::of (buffer, channels);
    block.samples = numSamples;
    block.x0 += start;
    if (block.x1 != nullptr)
        block.x1 += start;
    const auto up = oversampler.processUp (block);

    // The oversampler's own buffer may have more channels than this chunk: use only ours.
    float* const x0 = up.x0;
    float* const x1 = channels > 1 ? up.x1 : nullptr;
    const int upSamples = up.samples;
    double* const targets = targetScratch.data();
    float* const drives = driveScratch.data();

    // In three passes, the same arithmetic as one: the static curve for every sample (no state:
    // its division overlaps from sample to sample), the rider (a recurrence, sample after sample),
    // then make-up and the limiter on each channel, four samples at a time.
    const auto staticCurve = [&] (auto stereo) {
        for (int i = 0; i < upSamples; ++i)
        {
            float peak = std::abs (x0[i]);
            if constexpr (decltype (stereo)::value)
                peak = std::max (peak, std::abs (x1[i]));
            // No threshold or knee.
            targets[i] = 1.0 / (std::max (sensitivity * static_cast<double> (peak), 0.0) * 0.75 + 1.0);
        }
    };
    withChannelCount (x1 != nullptr, staticCurve);

    float minGain = 1.0f;
    // The rider's state in locals: members could alias the audio and be reloaded every sample.
    double riderGain = gain, release = releaseCoeff;
    int counter = releaseCounter;

    for (int i = 0; i < upSamples; ++i)
    {
        const double target = targets[i];

        // Ballistics, written with selects rather than branches: attack and release alternate
        // within a waveform's cycle, so branches on them would be mispredicted constantly.
        //   attack (gain above target): 1.5 ms at the oversampled rate, release counter to 0;
        //   rest (gain at 1):           gain stays exactly 1;
        //   release:                    time constant 0.06 s + 4.5 s × (1 - gain), re-evaluated
        //                               every 8 samples and on the first sample after an attack.
        const bool attack = riderGain > target;
        const bool rest = ! attack && riderGain >= 0.999999999;
        counter = attack ? 0 : (rest ? counter : counter - 1);
        if (! attack && ! rest && counter <= 0)
        {
            counter = 8;
            release = releaseCoefficient (1.0 / (((1.0 - riderGain) * 4.5 + 0.06) * oversampledRate));
        }
        const double attacked = riderGain + (target - riderGain) * attackCoeff;
        const double released = riderGain + (target - riderGain) * release;
        riderGain = attack ? attacked : (rest ? 1.0 : released);
        const float appliedGain = std::clamp (static_cast<float> (riderGain), 0.001f, 1.0f);

        minGain = std::min (minGain, appliedGain);
        drives[i] = appliedGain * makeup;
    }

    // Make-up and the soft limiter 1.05 × fastTanh (which clamps its argument itself).
    const auto limit = [upSamples, drives] (float* x)
    {
        const Float4 ceiling = Float4::broadcast (1.05f);
        int i = 0;
        for (; i + 4 <= upSamples; i += 4)
            (ceiling * fastTanh (Float4::load (drives + i) * Float4::load (x + i))).store (x + i);
        for (; i < upSamples; ++i)
            x[i] = 1.05f * fastTanh (drives[i] * x[i]);
    };
    limit (x0);
    if (x1 != nullptr)
        limit (x1);

    gain = riderGain;
    releaseCoeff = release;
    releaseCounter = counter;

    oversampler.processDown (block);
    return minGain;
}
