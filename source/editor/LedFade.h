#pragma once

#include <juce_core/juce_core.h>

// The shared ballistics of the LED meters: an LED rises at once and fades out over 90 ms of
// elapsed time, measured between update calls (at most 0.1 s per step, 1/30 s on the first).
struct LedFade
{
    static constexpr float fadeSeconds = 0.09f;

    double lastTickMs = 0.0;
    bool hasTicked = false;

    // Seconds since the previous call, clamped.
    float elapsedSeconds (double nowMs) noexcept
    {
        const float dt = hasTicked ? (float) juce::jlimit (0.0, 0.1, (nowMs - lastTickMs) / 1000.0) : 1.0f / 30.0f;
        lastTickMs = nowMs;
        hasTicked = true;
        return dt;
    }

    // Moves one LED towards its target; returns whether it changed.
    static bool step (float& level, float target, float dt) noexcept
    {
        const float before = level;
        if (target > level)
            level = target;
        else if (target < level)
            level = juce::jmax (0.0f, level - dt / fadeSeconds);
        return level != before;
    }
};
