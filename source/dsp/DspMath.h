#pragma once

#include "common/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace veranto
{
// Arithmetic shared by the signal chain's stages: one home for each formula, so that a stage
// cannot drift from the others by writing it differently.

// At or below this level a gain is exactly 0, and every level reading stops here.
inline constexpr float silenceDb = -100.0f;

// dB to linear gain, 10^(dB/20); at or below silenceDb the gain is exactly 0.
inline float gainFromDb (float dB) noexcept
{
    constexpr float log10PerDb = 0.05f; // 1/20
    return dB > silenceDb ? std::pow (10.0f, log10PerDb * dB) : 0.0f;
}

// The same gain through e^(dB ln10/20): what the EQ bands use for their per-sample gains. It can
// differ from gainFromDb in the last place, so the bands keep to this form.
inline float gainFromDbViaExp (float dB) noexcept
{
    constexpr float nepersPerDb = 0.115129255f; // ln 10 / 20
    return std::exp (dB * nepersPerDb);
}

// Linear gain to dB, 20 log10(gain), for the readings shown on the panel.
inline float decibelsFromGain (float gain) noexcept
{
    constexpr float dbPerLog10 = 20.0f;
    return dbPerLog10 * std::log10 (gain);
}

// No filter is designed above this fraction of the sample rate.
inline constexpr float maxCutoffPerSampleRate = 0.45f;

// The highest frequency any filter is designed at: 0.45 x the sample rate, in single precision.
inline float cappedCutoff (double sampleRate, float nominalHz) noexcept
{
    return std::min (maxCutoffPerSampleRate * static_cast<float> (sampleRate), nominalHz);
}

// The coefficient of a one-pole smoother with time constant timeSeconds at updateRate updates
// per second, 1 - e^(-1 / (timeSeconds x updateRate)), computed in T's precision.
template <typename T>
T onePoleCoefficient (T timeSeconds, T updateRate) noexcept
{
    return T (1) - std::exp (T (-1) / (timeSeconds * updateRate));
}
} // namespace veranto
