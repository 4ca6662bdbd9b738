#include "dsp/LevelMeter.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace veranto
{
namespace
{
constexpr float attackSeconds = 0.05f;
constexpr float releaseSeconds = 0.15f;
constexpr double clipHoldSeconds = 1.5;
constexpr float fullScale = 1.0f; // a sample this large, or larger, clips
} // namespace

void LevelMeter::prepare (const StageSpec& spec) noexcept
{
    const float rate = static_cast<float> (spec.sampleRate);
    attackCoeff = onePoleCoefficient (attackSeconds, rate);
    releaseCoeff = onePoleCoefficient (releaseSeconds, rate);
    clipHoldSamples = static_cast<int> (spec.sampleRate * clipHoldSeconds);
    reset();
}

void LevelMeter::reset() noexcept
{
    meanSquare = 0.0f;
    clipHoldCounter = 0;
    levelDb.store (floorDb, std::memory_order_relaxed);
    clip.store (false, std::memory_order_relaxed);
}

void LevelMeter::process (ChannelPair audio) noexcept
{
    if (audio.isEmpty())
        return;

    const float* const ch0 = audio.x0;
    const float* const ch1 = audio.x1;
    const int numSamples = audio.samples;
    const float channelCount = static_cast<float> (audio.channels);

    float ms = meanSquare;
    int counter = clipHoldCounter;

    const auto measure = [&] (auto stereo) {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x0 = ch0[i];
            float sumSq = x0 * x0;
            float peak = std::abs (x0);
            if constexpr (decltype (stereo)::value)
            {
                const float x1 = ch1[i];
                sumSq += x1 * x1;
                peak = std::max (peak, std::abs (x1));
            }

            // Both ballistics computed, one kept: the comparison then stays off the recurrence.
            const float sampleMs = sumSq / channelCount;
            const float rising = ms + (sampleMs - ms) * attackCoeff;
            const float falling = ms + (sampleMs - ms) * releaseCoeff;
            ms = sampleMs > ms ? rising : falling;

            if (peak >= fullScale)
                counter = clipHoldSamples;
            else if (counter > 0)
                --counter;
        }
    };
    audio.dispatch (measure);

    if (! std::isfinite (ms))
        ms = 0.0f;

    meanSquare = ms;
    clipHoldCounter = counter;

    const float rms = std::sqrt (std::max (ms, 0.0f));
    const float db = rms > 0.0f ? std::max (decibelsFromGain (rms), floorDb) : floorDb;
    levelDb.store (db, std::memory_order_relaxed);
    clip.store (counter > 0, std::memory_order_relaxed);
}
} // namespace veranto
