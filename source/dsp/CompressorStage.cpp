#include "dsp/CompressorStage.h"

#include "dsp/DspMath.h"
#include "dsp/FastTanh.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace veranto
{
namespace
{
constexpr int oversamplingStages = 1; // one 2x stage

// Make-up: a fixed output gain, and up to +7 dB more as the amount rises to 1.
constexpr float fixedOutputGain = 0.95f;
constexpr float maxMakeupDb = 7.0f;

// The static curve, target gain = 1 / (1 + slope × sensitivity × peak) with the sensitivity
// growing as amount² (15 at amount 1): no threshold, no knee. At amount 1 a full-scale peak asks
// for 1/12.25 (-21.8 dB).
constexpr float sensitivityAtFullAmount = 15.0f;
constexpr double reductionSlope = 0.75;

// The rider's ballistics at the oversampled rate. The release's time constant grows with the
// reduction: 60 ms near rest, 4.56 s from the deepest.
constexpr double attackSeconds = 0.0015;
constexpr double releaseSecondsAtRest = 0.06;
constexpr double releaseSecondsPerReduction = 4.5; // per unit of (1 - gain)
constexpr int releaseUpdateInterval = 8; // oversampled samples between release coefficients
constexpr double restGain = 0.999999999; // from here on the rider rests at exactly 1
constexpr float minAppliedGain = 0.001f; // -60 dB, the deepest reduction applied

// The soft limiter's ceiling: its output stays below 1.05 × fastTanh(4.97) ≈ 1.0499993.
constexpr float limiterCeiling = 1.05f;

// Below this y the release coefficient's series beats std::exp (see releaseCoefficient).
constexpr double releaseSeriesLimit = 1.0e-3;
} // namespace

void CompressorStage::prepare (const StageSpec& spec)
{
    numChannels = spec.channels;
    maxBlockSize = spec.maxBlockSize;
    // The framework's half-band polyphase IIR at maximum quality.
    oversampler.prepare (numChannels, oversamplingStages, maxBlockSize);
    const auto upSamples = static_cast<size_t> (oversampler.getFactor() * maxBlockSize);
    targetScratch.assign (upSamples, 0.0);
    driveScratch.assign (upSamples, 0.0f);
    prepared = true;

    oversampledRate = oversampler.getFactor() * spec.sampleRate;
    gain = 1.0;
    attackCoeff = onePoleCoefficient (attackSeconds, oversampledRate);
}

void CompressorStage::reset() noexcept
{
    oversampler.reset();
    releaseCounter = 0;
    gain = 1.0;
}

void CompressorStage::process (ChannelPair audio, float amount) noexcept
{
    const auto block = audio.firstChannels (numChannels);
    if (! prepared || block.isEmpty())
        return;

    const float makeup = fixedOutputGain * std::pow (10.0f, (amount * maxMakeupDb) / 20.0f); // dB to gain
    const double sensitivity = static_cast<double> (amount * amount * sensitivityAtFullAmount);

    float minGain = 1.0f;
    for (int start = 0; start < block.samples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, block.samples - start);
        minGain = std::min (minGain, processPiece (block.slice (start, length), makeup, sensitivity));
    }

    // The applied gain never falls below minAppliedGain: the reading stays within -60 .. 0 dB.
    gainReductionDb = decibelsFromGain (minGain);
}

double CompressorStage::releaseCoefficient (double y) noexcept
{
    if (y > releaseSeriesLimit)
        return 1.0 - std::exp (-y);
    return y * (1.0 - y * (0.5 - y * (1.0 / 6.0 - y * (1.0 / 24.0))));
}

float CompressorStage::processPiece (ChannelPair block, float makeup, double sensitivity) noexcept
{
    const auto up = oversampler.processUp (block);

    // The oversampler's own buffer may have more channels than this chunk: use only ours.
    float* const x0 = up.x0;
    float* const x1 = block.channels > 1 ? up.x1 : nullptr;
    const int upSamples = up.samples;
    double* const targets = targetScratch.data();
    float* const drives = driveScratch.data();

    // In three passes, the same arithmetic as one: the static curve for every sample (no state:
    // its division overlaps from sample to sample), the rider (a recurrence, sample after sample),
    // then make-up and the limiter on each channel, four samples at a time.
    const auto staticCurve = [&] (auto stereo)
    {
        for (int i = 0; i < upSamples; ++i)
        {
            float peak = std::abs (x0[i]);
            if constexpr (decltype (stereo)::value)
                peak = std::max (peak, std::abs (x1[i]));
            targets[i] = 1.0 / (std::max (sensitivity * static_cast<double> (peak), 0.0) * reductionSlope + 1.0);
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
        //   attack (gain above target): release counter to 0;
        //   rest (gain at 1):           gain stays exactly 1;
        //   release:                    its coefficient re-evaluated every releaseUpdateInterval
        //                               samples and on the first sample after an attack.
        const bool attack = riderGain > target;
        const bool rest = ! attack && riderGain >= restGain;
        counter = attack ? 0 : (rest ? counter : counter - 1);
        if (! attack && ! rest && counter <= 0)
        {
            counter = releaseUpdateInterval;
            const double releaseSeconds = (1.0 - riderGain) * releaseSecondsPerReduction + releaseSecondsAtRest;
            release = releaseCoefficient (1.0 / (releaseSeconds * oversampledRate));
        }
        const double attacked = riderGain + (target - riderGain) * attackCoeff;
        const double released = riderGain + (target - riderGain) * release;
        riderGain = attack ? attacked : (rest ? 1.0 : released);
        const float appliedGain = std::clamp (static_cast<float> (riderGain), minAppliedGain, 1.0f);

        minGain = std::min (minGain, appliedGain);
        drives[i] = appliedGain * makeup;
    }

    // Make-up and the soft limiter (fastTanh clamps its argument itself).
    const auto limit = [upSamples, drives] (float* x)
    {
        const Float4 ceiling = Float4::broadcast (limiterCeiling);
        int i = 0;
        for (; i + 4 <= upSamples; i += 4)
            (ceiling * fastTanh (Float4::load (drives + i) * Float4::load (x + i))).store (x + i);
        for (; i < upSamples; ++i)
            x[i] = limiterCeiling * fastTanh (drives[i] * x[i]);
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
} // namespace veranto
