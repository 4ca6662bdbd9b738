/*
 * Tests the state-variable EQ band: its default fields, the coefficients that setup derives, its
 * measured magnitude against the analytic bilinear response, the dB-to-gain cache, and that the
 * two-lane pair reproduces two single bands bit for bit. A helper wraps an array of two bands as a
 * BufferProcessor, so the shared measurement helpers drive one band per channel at a fixed linear
 * gain. Another helper sets both bands up alike. The closure holds the bands by reference, so
 * their memories s1 and s2 carry over from one measurement call to the next on the same array.
 */
#include "DspTestHelpers.h"
#include "dsp/SvfEqBand.h"
#include "dsp/SvfEqBandPair.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace veranto;

using namespace dsptest;

namespace
{
// Channel c is ticked through bands[c], so buffers handed to the returned processor must have at
// most two channels. The array is captured by reference and must outlive the processor.
BufferProcessor run (std::array<SvfEqBand, 2>& bands, float gain)
{
    return [&bands, gain] (juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            auto& band = bands[static_cast<size_t> (c)];
            float* x = b.getWritePointer (c);
            for (int i = 0; i < b.getNumSamples(); ++i)
                x[i] = band.tick (x[i], gain);
        }
    };
}

// Both bands get one design; setup also clears each band's memories and gain cache, as
// SetupCoefficients checks.
std::array<SvfEqBand, 2> makePair (double fs, float hz, float q, SvfEqBand::Shape shape)
{
    std::array<SvfEqBand, 2> bands;
    for (auto& b : bands)
        b.setup (fs, hz, q, shape);
    return bands;
}
} // namespace

TEST (SvfEqBand, ConstructionDefaults)
{
    SvfEqBand b;
    EXPECT_EQ (b.shape, SvfEqBand::Shape::bell);
    EXPECT_EQ (b.g, 0.0f);
    EXPECT_EQ (b.k, 0.0f);
    EXPECT_EQ (b.kPlusG, 0.0f);
    EXPECT_EQ (b.d, 1.0f);
    EXPECT_EQ (b.s1, 0.0f);
    EXPECT_EQ (b.s2, 0.0f);
    // The cache starts at 1e9 dB, which no real request matches, so the first gainFor call
    // computes a gain instead of returning the stored 1.0.
    EXPECT_EQ (b.cachedGainDb, 1.0e9f);
    EXPECT_EQ (b.cachedGain, 1.0f);
}

TEST (SvfEqBand, SetupCoefficients)
{
    SvfEqBand b;
    b.setup (48000.0, 1000.0f, 0.92f, SvfEqBand::Shape::bell);
    EXPECT_NEAR (b.g, std::tan (pi * 1000.0 / 48000.0), 1.0e-6);
    // k is 1 / Q: 1 / 0.92 = 1.0869565.
    EXPECT_NEAR (b.k, 1.0869565, 1.0e-6);
    EXPECT_FLOAT_EQ (b.kPlusG, b.k + b.g);
    // d is the loop's denominator 1 / (1 + g k + g²), checked against the same formula in double
    // precision.
    EXPECT_NEAR (b.d, 1.0 / (b.g * b.k + 1.0 + b.g * b.g), 1.0e-6);

    // The tone stages' constant-k bands.
    b.setupWithK (48000.0, 4000.0f, 0.7092199f, SvfEqBand::Shape::bell);
    // setupWithK stores the given k as it is, with no 1 / Q step.
    EXPECT_FLOAT_EQ (b.k, 0.7092199f);

    // fc capped at 0.45 × fs: 8.8 kHz at 16 kHz is designed at 7200 Hz.
    b.setup (16000.0, 8800.0f, 0.44f, SvfEqBand::Shape::bell);
    EXPECT_NEAR (b.g, std::tan (pi * 7200.0 / 16000.0), 1.0e-4);
    // ... and 6.6 kHz is not affected.
    b.setup (16000.0, 6600.0f, 0.92f, SvfEqBand::Shape::bell);
    EXPECT_NEAR (b.g, std::tan (pi * 6600.0 / 16000.0), 1.0e-4);

    // Setup clears memories and the gain cache.
    b.s1 = 1.0f;
    b.s2 = 2.0f;
    b.cachedGainDb = 3.0f;
    b.setup (48000.0, 1000.0f, 1.0f, SvfEqBand::Shape::lowShelf);
    EXPECT_EQ (b.shape, SvfEqBand::Shape::lowShelf);
    EXPECT_EQ (b.s1, 0.0f);
    EXPECT_EQ (b.s2, 0.0f);
    EXPECT_EQ (b.cachedGainDb, 1.0e9f);
}

TEST (SvfEqBand, BellIsExactlyGAtCentreAndUnityFarAway)
{
    const double fs = 48000.0;
    // For every gain and Q the reading at the 1 kHz centre must equal the requested dB within 0.01
    // dB, so the peak height does not depend on Q.
    for (double gainDb : { 12.0, 6.0, -7.0, -12.0 })
    {
        for (double q : { 0.44, 0.92, 1.41, 2.0 })
        {
            auto bands = makePair (fs, 1000.0f, static_cast<float> (q), SvfEqBand::Shape::bell);
            // tick takes a linear gain, so the dB value goes through fromDb first.
            const float g = static_cast<float> (fromDb (gainDb));
            MeasureOptions opt;
            opt.numChannels = 2;
            // measureGains returns one gain per channel, two here, so both bands of the pair are
            // checked.
            for (double gain : measureGains (run (bands, g), 1000.0, fs, opt))
                EXPECT_NEAR (toDb (gain), gainDb, 0.01) << gainDb << " Q " << q;

            // Far away: towards 1 (and exactly 1 analytically at DC and Nyquist).
            for (double f : { 20.0, 22000.0 })
            {
                const double measured = measureGainDb (run (bands, g), f, fs, opt);
                EXPECT_NEAR (measured, 0.0, 0.5) << f;
                // This ties the near-unity reading to the analytic svfMagnitude within 0.02 dB,
                // far tighter than the 0.5 dB allowance above.
                EXPECT_NEAR (measured, toDb (svfMagnitude (f, 1000.0, fs, q, gainDb)), 0.02) << f;
            }
        }
    }
}

TEST (SvfEqBand, BellResponseMatchesBilinearPrototype)
{
    // Two rates put 3121 Hz at different fractions of Nyquist, so the tan prewarping is checked
    // where it matters most and least.
    for (double fs : { 44100.0, 96000.0 })
    {
        auto bands = makePair (fs, 3121.0f, 1.0f, SvfEqBand::Shape::bell);
        for (double f : { 50.0, 500.0, 1500.0, 3121.0, 6000.0, 12000.0, 18000.0 })
            EXPECT_NEAR (measureGainDb (run (bands, static_cast<float> (fromDb (-7.0))), f, fs),
                         toDb (svfMagnitude (f, 3121.0, fs, 1.0, -7.0)), 0.02)
                << f << " " << fs;
    }
}

TEST (SvfEqBand, LowShelfIsGAtLowFrequencies)
{
    const double fs = 48000.0;
    auto bands = makePair (fs, 1000.0f, 0.7071f, SvfEqBand::Shape::lowShelf);
    const float g = static_cast<float> (fromDb (6.0));
    MeasureOptions opt;
    // Half a second of settling before measuring; at 10 Hz a single cycle already lasts 100 ms.
    opt.settleSeconds = 0.5;
    EXPECT_NEAR (measureGainDb (run (bands, g), 10.0, fs, opt), 6.0, 0.02);
    EXPECT_NEAR (measureGainDb (run (bands, g), 20000.0, fs, opt), 0.0, 0.02);
    for (double f : { 100.0, 500.0, 1000.0, 2000.0, 5000.0 })
        EXPECT_NEAR (measureGainDb (run (bands, g), f, fs, opt), toDb (svfMagnitude (f, 1000.0, fs, 0.7071, 6.0, true)),
                     0.02)
            << f;
}

TEST (SvfEqBand, UnityGainPassesInputUnchanged)
{
    for (auto shape : { SvfEqBand::Shape::bell, SvfEqBand::Shape::lowShelf })
    {
        SvfEqBand b;
        b.setup (44100.0, 400.0f, 0.92f, shape);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 10000; ++i)
        {
            const float x = dist (rng);
            // At gain 1 the output must equal the input exactly, not merely within a tolerance.
            ASSERT_EQ (b.tick (x, 1.0f), x);
        }
        EXPECT_NE (b.s1, 0.0f); // memories still update
        EXPECT_NE (b.s2, 0.0f);
    }
}

TEST (SvfEqBand, GainForCaches)
{
    SvfEqBand b;
    // 10^(6 / 20) = 1.9952623.
    EXPECT_NEAR (b.gainFor (6.0f), 1.9952623, 1.0e-5);
    EXPECT_EQ (b.cachedGainDb, 6.0f);

    // Same dB: the cached value is returned without recomputing.
    b.cachedGain = 123.0f;
    EXPECT_EQ (b.gainFor (6.0f), 123.0f);

    // New dB: recomputed.
    EXPECT_NEAR (b.gainFor (-20.0f), 0.1, 1.0e-6);
    // 0 dB must give exactly 1.
    EXPECT_EQ (b.gainFor (0.0f), 1.0f);

    // NaN never matches the cache.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (b.gainFor (nan)));
    // A planted cache value of 5 is not returned for NaN, which shows the second NaN call
    // recomputes.
    b.cachedGain = 5.0f;
    EXPECT_TRUE (std::isnan (b.gainFor (nan)));
    EXPECT_NEAR (b.gainFor (-6.0f), 0.5011872, 1.0e-6);
}

// A pair runs channel 0's and channel 1's bands as one: each lane must give exactly what the band
// gives on its own, for bells and shelves and for a gain that moves every sample; a mono run
// stores channel 0 back and leaves channel 1's band as it was.
TEST (SvfEqBand, PairMatchesTheTwoBandsBitForBit)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (auto shape : { SvfEqBand::Shape::bell, SvfEqBand::Shape::lowShelf })
    {
        auto single = makePair (44100.0, 350.0f, 0.7f, shape);
        // paired starts as a copy, so both sides share the same design and the same starting
        // memories.
        auto paired = single;
        single[1].s1 = paired[1].s1 = 0.25f; // the channels start from different states

        // The mono run in the middle must leave channel 1's band as stored, and the last stereo
        // run starts from that state on both sides.
        for (int channels : { 2, 1, 2 })
        {
            // A new pair is loaded from paired in each round, so each round starts from what the
            // previous storeTo wrote back.
            SvfEqBandPair pair (paired);
            for (int i = 0; i < 500; ++i)
            {
                const float gain = 0.5f + 0.003f * static_cast<float> (i); // moves every sample
                const float left = noise (rng), right = noise (rng);
                // In mono the second lane is fed 0, and its output is not compared.
                const Float2 y = pair.tick (Float2::of (left, channels > 1 ? right : 0.0f), gain);
                ASSERT_EQ (y.first(), single[0].tick (left, gain)) << (int) shape << " " << channels << " " << i;
                if (channels > 1)
                {
                    ASSERT_EQ (y.second(), single[1].tick (right, gain)) << (int) shape << " " << i;
                }
            }
            // With channels set to 1 only lane 0 is written back, so paired[1] and the untouched
            // single[1] must still agree.
            pair.storeTo (paired, channels);
            for (size_t c = 0; c < 2; ++c)
            {
                EXPECT_EQ (paired[c].s1, single[c].s1) << (int) shape << " " << channels << " " << c;
                EXPECT_EQ (paired[c].s2, single[c].s2) << (int) shape << " " << channels << " " << c;
            }
        }
    }
}
