#pragma once

#include "dsp/DspMath.h"

#include <cmath>

namespace veranto
{
// A topology-preserving-transform state-variable filter used as an EQ band
// (bell or low shelf). Everything in single precision.
struct SvfEqBand
{
    enum class Shape
    {
        bell, // the gain at fc, 1 far away
        lowShelf // the gain at low frequencies, 1 at high ones
    };

    static constexpr float noCachedGainDb = 1.0e9f;

    Shape shape = Shape::bell;
    float g = 0.0f; // tan(π fc / fs)
    float k = 0.0f; // 1 / Q (= 2r)
    float kPlusG = 0.0f; // k + g
    float d = 1.0f; // 1 / (g k + 1 + g²)
    float s1 = 0.0f; // integrator memories
    float s2 = 0.0f;
    float cachedGainDb = noCachedGainDb;
    float cachedGain = 1.0f;

    // fc = min(0.45 × fs, nominalHz), k = 1/q; memories zeroed; cache emptied.
    void setup (double fs, float nominalHz, float q, Shape newShape) noexcept;

    // The same with the damping k given directly, as the tone stages give theirs (1.0869565,
    // 0.7092199, 2.2727273): the rounded constants, not 1/q computed here.
    void setupWithK (double fs, float nominalHz, float newK, Shape newShape) noexcept;

    // g = (2/T) · tan(2π fc T / 2) · T/2 with the sample period T = 1/fs, in single precision.
    static float warpedG (double fs, float fc) noexcept;

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    // x through the band with linear gain G (bell: G at fc, 1 far away; low shelf: G at low
    // frequencies, 1 at high ones). At G = 1 the input passes unchanged; memories still update.
    float tick (float x, float gain) noexcept
    {
        float bp, lp;
        step (x, s1, s2, g, kPlusG, d, bp, lp);
        return x + factorFor (gain) * (shape == Shape::lowShelf ? lp : bp);
    }

    // What the band adds to its input at gain G: factorFor (G) times the band-pass output (a
    // bell: (G - 1) k) or the low-pass output (a low shelf: G - 1).
    float factorFor (float gain) const noexcept { return shape == Shape::lowShelf ? gain - 1.0f : (gain - 1.0f) * k; }

    // The filter core for one channel (float) or a channel pair (Float2): updates the memories
    // and gives the band-pass and low-pass outputs.
    template <typename T>
    static void step (T x, T& m1, T& m2, T gc, T kgc, T dc, T& bp, T& lp) noexcept
    {
        const T hp = (x - kgc * m1 - m2) * dc;
        bp = gc * hp + m1;
        m1 = gc * hp + bp;
        lp = gc * bp + m2;
        m2 = gc * bp + lp;
    }

    // 10^(dB/20), recomputed only when dB differs from the cached value (or either is NaN).
    float gainFor (float dB) noexcept
    {
        if (! exactlyEqual (dB, cachedGainDb))
        {
            cachedGainDb = dB;
            cachedGain = gainFromDbViaExp (dB);
        }
        return cachedGain;
    }
};
} // namespace veranto
