#pragma once

#include <algorithm>

// The rational tanh approximation shared by the saturation stage and the compressor's output
// limiter.

// The clamp applied to fastTanh's argument; fastTanh(4.97) ≈ 0.9999994, so it stays below 1 in
// magnitude for every input.
inline constexpr float fastTanhClamp = 4.97f;

// x clamped to [-4.97, 4.97], then the [7/6] Padé approximant of tanh,
// x (135135 + 17325x² + 378x⁴ + x⁶) / (135135 + 62370x² + 3150x⁴ + 28x⁶), in single precision.
inline float fastTanh (float x) noexcept
{
    x = std::clamp (x, -fastTanhClamp, fastTanhClamp);
    const float squared = x * x;
    const float numerator = ((squared + 378.0f) * squared + 17325.0f) * squared + 135135.0f;
    const float denominator = ((28.0f * squared + 3150.0f) * squared + 62370.0f) * squared + 135135.0f;
    return x * numerator / denominator;
}

// The saturation stage's asymmetric curve, applied to every oversampled sample: the negative
// half driven 1.3 times harder, with a floor at fastTanh(-1.6667).
inline float saturationCurve (float x) noexcept
{
    if (! (x > 0.0f))
        x = 1.3f * x;
    // Written so that NaN passes through: a NaN swallowed here would leave the filters before
    // this stage stuck on NaN while the output stays finite, so the safety mute never fires.
    const float floored = x < -3.3333f ? -3.3333f : x;
    return fastTanh (floored + 0.15f * floored * floored);
}
