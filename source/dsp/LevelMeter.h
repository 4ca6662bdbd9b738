#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"
#include "dsp/StageSpec.h"

#include <atomic>

namespace veranto
{
/** A level meter: a smoothed RMS level in dB (50 ms attack, 150 ms release on the mean square
    of the first two channels) and a clip indicator held for 1.5 s of processed samples after any
    sample at or beyond full scale. Fed by the chain on the audio thread once per chunk; the level
    and the clip indicator are read by the editor on the message thread (relaxed atomics: a stale
    reading affects one frame).
*/
class LevelMeter
{
public:
    static constexpr float floorDb = silenceDb; // the reading at and below an RMS of 0.00001

    // Ballistics and clip hold for the rate; back to silence.
    void prepare (const StageSpec& spec) noexcept;

    // Back to silence: level at the floor, no clip.
    void reset() noexcept;

    // Measures the chunk; the audio is not changed. A mean square that is not finite reads as silence.
    void process (ChannelPair audio) noexcept;

    // first.process (firstAudio) and second.process (secondAudio) in one pass, for two chunks of
    // the same length and channels: the same readings.
    static void processBoth (LevelMeter& first, ChannelPair firstAudio, LevelMeter& second,
                             ChannelPair secondAudio) noexcept;

    float getLevelDb() const noexcept { return levelDb.load (std::memory_order_relaxed); }
    bool isClipping() const noexcept { return clip.load (std::memory_order_relaxed); }

private:
    struct Follower;

    // Keeps the chunk's end state and publishes the readings.
    void publish (float ms, int counter) noexcept;

    // Before preparing: fast ballistics and no clip hold.
    float attackCoeff = 0.1f; // one-pole coefficient while the level rises
    float releaseCoeff = 0.03f; // while it falls
    float meanSquare = 0.0f;
    int clipHoldSamples = 0;
    int clipHoldCounter = 0; // samples of hold left
    std::atomic<float> levelDb { floorDb };
    std::atomic<bool> clip { false };
};
} // namespace veranto
