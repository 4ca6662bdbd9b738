/*
 * Measures a smoothed RMS level and a held clip flag over each chunk of audio without changing it.
 * prepare sets the ballistics and hold length for the rate and then resets; each process call
 * loads the end state of the previous chunk into a Follower, steps it frame by frame, and publish
 * writes that state back and updates the atomic readings. processBoth runs two such followers in
 * one loop when both chunks have the same shape. Before prepare, the class's default coefficients
 * and a zero hold are used.
 */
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
    // Hold length in samples, truncated: at 48000 Hz, 48000 * 1.5 = 72000.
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

// A meter's state over a chunk, in registers, one frame at a time.
struct LevelMeter::Follower
{
    const float attack, release;
    const int holdSamples;
    float ms;
    int counter;

    // Copies the coefficients and the previous chunk's end state, so the loop works on locals
    // until publish stores them back.
    explicit Follower (const LevelMeter& meter) noexcept
        : attack (meter.attackCoeff)
        , release (meter.releaseCoeff)
        , holdSamples (meter.clipHoldSamples)
        , ms (meter.meanSquare)
        , counter (meter.clipHoldCounter)
    {
    }

    template <bool stereo>
    void step (const float* ch0, const float* ch1, int i, float channelCount) noexcept
    {
        const float x0 = ch0[i];
        float sumSq = x0 * x0;
        float peak = std::abs (x0);
        if constexpr (stereo)
        {
            const float x1 = ch1[i];
            sumSq += x1 * x1;
            peak = std::max (peak, std::abs (x1));
        }

        // Both ballistics computed, one kept: the comparison then stays off the recurrence.
        const float sampleMs = sumSq / channelCount;
        const float rising = ms + (sampleMs - ms) * attack;
        const float falling = ms + (sampleMs - ms) * release;
        ms = sampleMs > ms ? rising : falling;

        // Each clipping sample restarts the hold; otherwise it counts down, so the flag stays up
        // until holdSamples samples pass without a clip.
        if (peak >= fullScale)
            counter = holdSamples;
        else if (counter > 0)
            --counter;
    }
};

void LevelMeter::process (ChannelPair audio) noexcept
{
    if (audio.isEmpty())
        return;

    Follower follower (*this);
    // Taken from the chunk rather than from stereo, so it matches the channels the step reads.
    const float channelCount = static_cast<float> (audio.channels);
    audio.dispatch (
        [&] (auto stereo)
        {
            for (int i = 0; i < audio.samples; ++i)
                follower.template step<decltype (stereo)::value> (audio.x0, audio.x1, i, channelCount);
        });
    publish (follower.ms, follower.counter);
}

void LevelMeter::processBoth (LevelMeter& first, ChannelPair firstAudio, LevelMeter& second,
                              ChannelPair secondAudio) noexcept
{
    // Chunks of different shape, or empty ones, fall back to two separate passes, which give the
    // same readings.
    if (firstAudio.channels != secondAudio.channels || firstAudio.samples != secondAudio.samples
        || (firstAudio.x1 == nullptr) != (secondAudio.x1 == nullptr) || firstAudio.isEmpty())
    {
        first.process (firstAudio);
        second.process (secondAudio);
        return;
    }

    // Each meter's smoothing waits on its own previous step: side by side, the two take the time of one.
    Follower a (first), b (second);
    const float channelCount = static_cast<float> (firstAudio.channels);
    firstAudio.dispatch (
        [&] (auto stereo)
        {
            constexpr bool both = decltype (stereo)::value;
            for (int i = 0; i < firstAudio.samples; ++i)
            {
                a.template step<both> (firstAudio.x0, firstAudio.x1, i, channelCount);
                b.template step<both> (secondAudio.x0, secondAudio.x1, i, channelCount);
            }
        });
    first.publish (a.ms, a.counter);
    second.publish (b.ms, b.counter);
}

void LevelMeter::publish (float ms, int counter) noexcept
{
    // The stored state is cleared too, so the next chunk's recurrence starts from silence rather
    // than from NaN or infinity.
    if (! std::isfinite (ms))
        ms = 0.0f;

    meanSquare = ms;
    clipHoldCounter = counter;

    const float rms = std::sqrt (std::max (ms, 0.0f));
    // A zero RMS goes straight to the floor without converting to decibels; any other value is
    // clamped up to floorDb.
    const float db = rms > 0.0f ? std::max (decibelsFromGain (rms), floorDb) : floorDb;
    levelDb.store (db, std::memory_order_relaxed);
    clip.store (counter > 0, std::memory_order_relaxed);
}
} // namespace veranto
