#pragma once

#include "common/ExactlyEqual.h"

#include <juce_core/juce_core.h>

namespace veranto
{
// The ballistics of the panel's lamps: a lamp rises at once and falls by a step per update.
// The meters' LEDs fall over 90 ms of elapsed time, measured between update calls (at most
// 0.1 s per step, 1/30 s on the first).
struct OruLedFade
{
    static constexpr float fadeSeconds = 0.09f;

    double lastTickMs = 0.0;
    bool hasTicked = false;

    // How far an LED falls in the time since the previous call (a full LED is 1).
    float fallSince (double nowMs) noexcept
    {
        const float elapsedSeconds =
            hasTicked ? (float) juce::jlimit (0.0, 0.1, (nowMs - lastTickMs) / 1000.0) : 1.0f / 30.0f;
        lastTickMs = nowMs;
        hasTicked = true;
        return elapsedSeconds / fadeSeconds;
    }

    // Moves one lamp towards its target; returns whether its level changed.
    static bool step (float& level, float target, float fall) noexcept
    {
        const float before = level;
        if (target > level)
            level = target;
        else if (target < level)
            level = juce::jmax (0.0f, level - fall);
        return ! exactlyEqual (level, before);
    }
};
} // namespace veranto
