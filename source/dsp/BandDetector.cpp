/*
 * Turns the ballistics into coefficients for the given sample rate, then clears the detector's
 * state, so prepare has to come before any processing.
 */
#include "dsp/BandDetector.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace veranto
{
namespace
{
// Computed in double precision, kept in single.
float coefficientForMs (float timeMs, double sampleRate) noexcept
{
    constexpr double secondsPerMs = 0.001;
    return static_cast<float> (onePoleCoefficient (static_cast<double> (timeMs) * secondsPerMs, sampleRate));
}
} // namespace

void BandDetector::prepare (double newSampleRate, const Ballistics& ballistics) noexcept
{
    attackCoeff = coefficientForMs (ballistics.attackMs, newSampleRate);
    releaseCoeff = coefficientForMs (ballistics.releaseMs, newSampleRate);
    rmsCoeff = coefficientForMs (ballistics.rmsMs, newSampleRate);
    // The long-term average updates once every updateInterval samples, so its coefficient is
    // computed for a rate four times lower: 12000 updates per second at 48000 Hz.
    slowCoeff = onePoleCoefficient (averageSeconds, newSampleRate / updateInterval);
    ratio = ballistics.ratio;

    // The ramp length in whole samples: 0.005 × 48000 = 240.
    reductionSmoother.reset (static_cast<int> (std::floor (rampSeconds * newSampleRate)));
    reset();
}

void BandDetector::reset() noexcept
{
    envelope = 0.0f;
    meanSquare = 0.0f;
    averageDb = silenceDb;
    updateCounter = 0;
    reductionDb = 0.0f;
    reductionSmoother.setCurrentAndTargetValue (0.0f); // also ends any ramp in progress
    requestedTarget = 0.0f;
}
} // namespace veranto
