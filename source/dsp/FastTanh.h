#pragma once

#include "dsp/Float4.h"

#include <algorithm>

namespace veranto
{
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

// The saturation curve's constants, shared by its one-value and four-value forms.
inline constexpr float saturationNegativeDrive = 1.3f; // the negative half driven harder
inline constexpr float saturationFloor = -3.3333f; // where the driven input stops falling
inline constexpr float saturationEvenTerm = 0.15f; // the square term that makes it asymmetric

// The saturation stage's asymmetric curve, applied to every oversampled sample: the negative
// half driven 1.3 times harder, with a floor at fastTanh(-1.6667).
inline float saturationCurve (float x) noexcept
{
    if (! (x > 0.0f))
        x = saturationNegativeDrive * x;
    // Written so that NaN passes through: a NaN swallowed here would leave the filters before
    // this stage stuck on NaN while the output stays finite, so the safety mute never fires.
    const float floored = x < saturationFloor ? saturationFloor : x;
    return fastTanh (floored + saturationEvenTerm * floored * floored);
}

// The two curves on four values at once, with exactly the operations above lane by lane: the
// same results, four at a time.
inline Float4 fastTanh (Float4 x) noexcept
{
    const auto constant = [] (float c) { return Float4::broadcast (c); };
    const Float4 lowest = constant (-fastTanhClamp), highest = constant (fastTanhClamp);
    // std::clamp's choices: the lower bound below it, the upper above it, else the value.
    x = Float4::select (Float4::lessThan (x, lowest), lowest,
                        Float4::select (Float4::lessThan (highest, x), highest, x));
    const Float4 squared = x * x;
    const Float4 numerator =
        ((squared + constant (378.0f)) * squared + constant (17325.0f)) * squared + constant (135135.0f);
    const Float4 denominator =
        ((constant (28.0f) * squared + constant (3150.0f)) * squared + constant (62370.0f)) * squared
        + constant (135135.0f);
    return x * numerator / denominator;
}

inline Float4 saturationCurve (Float4 x) noexcept
{
    const Float4 floor = Float4::broadcast (saturationFloor);
    const Float4 drive = Float4::broadcast (saturationNegativeDrive);
    x = Float4::select (Float4::greaterThan (x, Float4::broadcast (0.0f)), x, drive * x);
    const Float4 floored = Float4::select (Float4::lessThan (x, floor), floor, x);
    return fastTanh (floored + Float4::broadcast (saturationEvenTerm) * floored * floored);
}
} // namespace veranto
