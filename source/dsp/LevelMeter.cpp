#include "dsp/LevelMeter.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

void LevelMeter::prepare (double newSampleRate) noexcept
{
    const float rate = static_cast<float> (newSampleRate);
    attackCoeff = onePoleCoefficient (0.05f, rate);
    releaseCoeff = onePoleCoefficient (0.15f, rate);
    clipHoldSamples = static_cast<int> (newSampleRate * 1.5);
    reset();
}

void LevelMeter::reset() noexcept
{
    meanSquare = 0.0f;
    clipHoldCounter = 0;
    levelDb.store (floorDb, std::memory_order_relaxed);
    clip.store (false, std::memory_order_relaxed);
}

void LevelMeter::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const float* const ch0 = buffer.getReadPointer (0);
    const float* const ch1 = numChannels > 1 ? buffer.getReadPointer (1) : nullptr;
    const float channelCount = static_cast<float> (numChannels);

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

            if (peak >= 1.0f)
                counter = clipHoldSamples;
            else if (counter > 0)
                --counter;
        }
    };
    withChannelCount (ch1 != nullptr, measure);

    if (! std::isfinite (ms))
        ms = 0.0f;

    meanSquare = ms;
    clipHoldCounter = counter;

    const float rms = std::sqrt (std::max (ms, 0.0f));
    const float db = rms > 0.0f ? std::max (20.0f * std::log10 (rms), floorDb) : floorDb;
    levelDb.store (db, std::memory_order_relaxed);
    clip.store (counter > 0, std::memory_order_relaxed);
}
