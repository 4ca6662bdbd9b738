#include "dsp/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace veranto;

TEST (FastTanh, CloseToTanhOnMinusThreeToThree)
{
    double worst = 0.0;
    for (int i = -30000; i <= 30000; ++i)
    {
        const double u = i * 1.0e-4;
        worst = std::max (worst, std::abs (static_cast<double> (fastTanh (static_cast<float> (u))) - std::tanh (u)));
    }
    EXPECT_LT (worst, 1.0e-4);
}

TEST (FastTanh, ZeroOddAndBelowOne)
{
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    for (int i = 0; i <= 200000; ++i)
    {
        const float u = static_cast<float> (i) * 1.0e-3f; // 0 .. 200
        const float t = fastTanh (u);
        ASSERT_LT (t, 1.0f) << u;
        ASSERT_EQ (fastTanh (-u), -t) << u;
    }
    EXPECT_LT (fastTanh (std::numeric_limits<float>::max()), 1.0f);
    EXPECT_LT (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_GT (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
}

TEST (FastTanh, Monotonic)
{
    // Strictly increasing in steps of 0.01 up to the clamp ...
    for (int i = -497; i < 497; ++i)
        ASSERT_LT (fastTanh (static_cast<float> (i) * 0.01f), fastTanh (static_cast<float> (i + 1) * 0.01f)) << i;

    // ... and never decreasing by more than single-precision rounding on a fine grid.
    float previous = fastTanh (-10.0f);
    for (int i = -100000; i <= 100000; ++i)
    {
        // The Padé approximant is strictly increasing on [-4.97, 4.97]; in single precision
        // neighbouring values may differ by a few ulps the wrong way where the curve is flat.
        const float t = fastTanh (static_cast<float> (i) * 1.0e-4f);
        ASSERT_GE (t, previous - 1.0e-6f) << i;
        previous = t;
    }
}

TEST (FastTanh, ClampAtFourPointNineSeven)
{
    // T(4.97) from the Padé formula in double: ≈ 0.9999994.
    const double u = 4.97;
    const double u2 = u * u;
    const double pade = u * (135135 + 17325 * u2 + 378 * u2 * u2 + u2 * u2 * u2)
                        / (135135 + 62370 * u2 + 3150 * u2 * u2 + 28 * u2 * u2 * u2);
    EXPECT_NEAR (pade, 0.9999994, 1.0e-7);
    EXPECT_NEAR (fastTanh (4.97f), pade, 2.0e-7);

    EXPECT_EQ (fastTanh (5.0f), fastTanh (4.97f));
    EXPECT_EQ (fastTanh (1000.0f), fastTanh (4.97f));
    EXPECT_EQ (fastTanh (-5.0f), fastTanh (-4.97f));
    EXPECT_EQ (fastTanh (-1000.0f), -fastTanh (4.97f));
    EXPECT_LT (fastTanh (4.96f), fastTanh (4.97f));
}

TEST (SaturationCurve, AsymmetricSlopesFloorAndMonotonicShape)
{
    EXPECT_EQ (saturationCurve (0.0f), 0.0f);
    // 10 maps to fastTanh's clamp, -10 to the floor fastTanh(-1.6667) ≈ -0.931.
    EXPECT_EQ (saturationCurve (10.0f), fastTanh (4.97f));
    EXPECT_NEAR (saturationCurve (-10.0f), std::tanh (-1.6667), 1.0e-4);
    EXPECT_NEAR (saturationCurve (-10.0f), -0.931, 1.0e-3);
    // Small signals: slope 1 on the positive half, 1.3 on the negative half.
    EXPECT_NEAR (saturationCurve (1.0e-3f) / 1.0e-3f, 1.0, 1.0e-3);
    EXPECT_NEAR (saturationCurve (-1.0e-3f) / -1.0e-3f, 1.3, 1.0e-3);
    // Monotonic everywhere; the floor is reached at x = -3.3333 / 1.3 ≈ -2.564 and held below.
    EXPECT_EQ (saturationCurve (-2.6f), saturationCurve (-50.0f));
    float previous = saturationCurve (-20.0f);
    for (int i = -200000; i <= 200000; ++i)
    {
        const float y = saturationCurve (static_cast<float> (i) * 1.0e-4f);
        ASSERT_GE (y, previous - 1.0e-6f) << i; // up to float rounding where the curve is flat
        previous = y;
    }
}

// Four at a time, the curves give what they give one at a time, bit for bit: across the range,
// at the clamps and the floor, for the smallest and largest numbers, infinities and NaN.
TEST (SaturationCurve, FourAtATimeEqualsOneAtATime)
{
    std::vector<float> values { 0.0f,
                                -0.0f,
                                1.0e-45f,
                                -1.0e-45f,
                                1.0e-38f,
                                3.3333f,
                                -3.3333f,
                                -2.564f,
                                -2.5641f,
                                4.97f,
                                -4.97f,
                                4.9700003f,
                                1.0e30f,
                                -1.0e30f,
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() };
    for (int i = -40000; i <= 40000; ++i)
        values.push_back ((float) i * 2.5e-4f);
    while (values.size() % 4 != 0)
        values.push_back (0.5f);

    for (size_t i = 0; i < values.size(); i += 4)
    {
        float curve[4], tanh[4];
        saturationCurve (Float4::load (&values[i])).store (curve);
        fastTanh (Float4::load (&values[i])).store (tanh);
        for (size_t k = 0; k < 4; ++k)
        {
            const float x = values[i + k];
            const auto same = [] (float a, float b)
            { return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof a) == 0; };
            ASSERT_TRUE (same (curve[k], saturationCurve (x))) << "saturationCurve (" << x << ")";
            ASSERT_TRUE (same (tanh[k], fastTanh (x))) << "fastTanh (" << x << ")";
        }
    }
}
