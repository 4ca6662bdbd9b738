#include "dsp/BandDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePoleCoefficient (float timeMs, double sampleRate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (static_cast<double> (timeMs) * 0.001 * sampleRate)));
}
} // namespace

void BandDetector::prepare (double newSampleRate, float attackMs, float releaseMs, float newRatio, float rmsMs) noexcept
{
    sampleRate = newSampleRate;
    attackCoeff = onePoleCoefficient (attackMs, newSampleRate);
    releaseCoeff = onePoleCoefficient (releaseMs, newSampleRate);
    rmsCoeff = onePoleCoefficient (rmsMs, newSampleRate);
    slowCoeff = 1.0 - std::exp (-4.0 / (newSampleRate * 4.0));
    ratio = newRatio;

    reductionSmoother.reset (static_cast<int> (std::floor (0.005 * newSampleRate)));
    reset();
}

void BandDetector::reset() noexcept
{
    envelope = 0.0f;
    meanSquare = 0.0f;
    averageDb = -100.0;
    updateCounter = 0;
    reductionDb = 0.0f;
    reductionSmoother.setCurrentAndTargetValue (0.0f); // also ends any ramp in progress
}

float BandDetector::process (float x, float maxCutDb) noexcept
{
    meanSquare = meanSquare + (x * x - meanSquare) * rmsCoeff;
    const float rms = std::sqrt (std::max (meanSquare, 0.0f));
    const float level = 0.5f * rms + 0.5f * std::abs (x);
    const float c = level > envelope ? attackCoeff : releaseCoeff;
    envelope = envelope + (level - envelope) * c;

    if (--updateCounter <= 0)
    {
        updateCounter = updateInterval;
        const float levelDb = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -100.0f) : -100.0f;
        if (levelDb > -90.0f)
            averageDb = averageDb + (static_cast<double> (levelDb) - averageDb) * slowCoeff;
        const float excess = levelDb - static_cast<float> (averageDb);
        reductionDb = excess > 0.0f ? (1.0f - 1.0f / ratio) * excess : 0.0f;
    }

    const float target = (reductionDb > 0.0f && maxCutDb > 0.0f) ? -std::min (maxCutDb, reductionDb) : 0.0f;
    reductionSmoother.setTargetValue (target);
    return reductionSmoother.getNextValue();
}
