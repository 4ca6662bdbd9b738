#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A level meter publishing a smoothed RMS level in dB and a clip indicator with a
// 1.5 s hold. Fed by the chain on the audio thread once per chunk; levelDb and clip are read
// by the editor on the message thread (relaxed atomics: a stale reading affects one frame).
struct LevelMeter
{
    float attackCoeff = 0.1f;   // one-pole coefficient while the level rises (50 ms once prepared)
    float releaseCoeff = 0.03f; // while it falls (150 ms once prepared)
    float meanSquare = 0.0f;
    int clipHoldSamples = 0;
    int clipHoldCounter = 0;
    std::atomic<float> levelDb { -100.0f };
    std::atomic<bool> clip { false };

    static constexpr float floorDb = -100.0f;

    void prepare (double newSampleRate) noexcept;

    // Back to silence: level at the floor, no clip.
    void reset() noexcept;

    // Updates the meter from the first min(channels, 2) channels; the audio is not changed.
    void process (const juce::AudioBuffer<float>& buffer) noexcept;

    float getLevelDb() const noexcept { return levelDb.load (std::memory_order_relaxed); }
    bool isClipping() const noexcept { return clip.load (std::memory_order_relaxed); }
};
