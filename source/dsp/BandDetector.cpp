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
    requestedTarget = 0.0f;
}
