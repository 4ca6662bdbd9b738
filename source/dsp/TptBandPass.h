#pragma once

#include "dsp/SvfEqBand.h"

#include <cmath>

namespace veranto
{
// The band-pass output of a topology-preserving-transform state-variable filter, for the
// detection paths of MADERA and the input voicings. Same coefficients and arithmetic as
// juce::dsp::StateVariableTPTFilter<float> in band-pass mode (R2 = 1 / resonance), as a small
// value type whose tick inlines into the callers' per-sample loops.
struct TptBandPass
{
    float g = 0.0f; // tan(π fc / fs)
    float h = 1.0f; // 1 / (1 + R2 g + g²)
    float r2 = 0.0f; // 1 / resonance
    float s1 = 0.0f; // integrator memories
    float s2 = 0.0f;

    void setup (double sampleRate, float cutoffHz, float resonance) noexcept
    {
        constexpr double pi = 3.141592653589793;
        g = static_cast<float> (std::tan (pi * static_cast<double> (cutoffHz) / sampleRate));
        r2 = static_cast<float> (1.0 / static_cast<double> (resonance));
        h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
        reset();
    }

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    float tick (float x) noexcept { return step (x, s1, s2, g, g + r2, h); }

    // For one channel (float) or a channel pair (Float2); gives the band-pass output. gr2 is
    // g + R2. The framework's TPT update is the EQ band's core with k + g = g + R2 and d = h
    // (the same products and sums, operands in another order), so that core serves both.
    template <typename T>
    static T step (T x, T& m1, T& m2, T gc, T gr2, T hc) noexcept
    {
        T bp, lp;
        SvfEqBand::step (x, m1, m2, gc, gr2, hc, bp, lp);
        return bp;
    }
};
} // namespace veranto
