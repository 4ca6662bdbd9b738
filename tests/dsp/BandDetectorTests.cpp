#include "DspTestHelpers.h"
#include "dsp/BandDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace veranto;

using namespace dsptest;

namespace
{
constexpr double fs = 48000.0;

BandDetector voicingDetector()
{
    BandDetector d;
    d.prepare (fs, { 10.0f, 200.0f, 3.0f, 45.0f });
    return d;
}

float sineSample (long n, double freq, double amplitude)
{
    return static_cast<float> (amplitude * std::sin (2.0 * pi * freq * static_cast<double> (n) / fs));
}
} // namespace

TEST (BandDetector, Prepare)
{
    BandDetector d;
    // Unprepared: everything at rest, coefficients 0.
    EXPECT_EQ (d.attackCoeff, 0.0f);
    EXPECT_EQ (d.slowCoeff, 0.0);
    EXPECT_EQ (d.averageDb, -100.0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (d.process (0.9f, 6.0f), 0.0f);

    d.prepare (fs, { 30.0f, 300.0f, 3.0f, 11.3f });
    EXPECT_NEAR (d.attackCoeff, 1.0 - std::exp (-1.0 / (0.030 * fs)), 1.0e-9);
    EXPECT_NEAR (d.releaseCoeff, 1.0 - std::exp (-1.0 / (0.300 * fs)), 1.0e-9);
    EXPECT_NEAR (d.rmsCoeff, 1.0 - std::exp (-1.0 / (0.0113 * fs)), 1.0e-9);
    EXPECT_NEAR (d.slowCoeff, 1.0 - std::exp (-1.0 / fs), 1.0e-15);
    EXPECT_EQ (d.ratio, 3.0f);
    EXPECT_EQ (d.averageDb, -100.0);
    EXPECT_EQ (d.updateCounter, 0);
    EXPECT_EQ (d.envelope, 0.0f);
    EXPECT_EQ (d.meanSquare, 0.0f);
    EXPECT_EQ (d.reductionDb, 0.0f);
    EXPECT_EQ (d.reductionSmoother.getCurrentValue(), 0.0f);
    EXPECT_FALSE (d.reductionSmoother.isSmoothing());
}

TEST (BandDetector, SilenceGivesZero)
{
    auto d = voicingDetector();
    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ (d.process (0.0f, 6.0f), 0.0f);
    EXPECT_EQ (d.averageDb, -100.0);

    // After a loud passage, silence: the envelope falls, the average stays, the result returns to 0.
    long n = 0;
    for (; n < 48000; ++n)
        d.process (sineSample (n, 3000.0, 0.5), 6.0f);
    float last = -1.0f;
    for (int i = 0; i < 5 * 48000; ++i)
        last = d.process (0.0f, 6.0f);
    EXPECT_EQ (last, 0.0f);
    EXPECT_LT (d.envelope, 1.0e-6f); // far below -90 dB
    // Levels at or below -90 dB no longer move the average.
    const double average = d.averageDb;
    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ (d.process (0.0f, 6.0f), 0.0f);
    EXPECT_EQ (d.averageDb, average);
}

TEST (BandDetector, StepFromSilenceReachesMaxCutAfterFiveMsRamp)
{
    for (float maxCut : { 6.0f, 12.0f })
    {
        auto d = voicingDetector();
        const int rampSamples = static_cast<int> (0.005 * fs); // 240
        std::vector<float> out;
        for (long n = 0; n < 4800; ++n)
            out.push_back (d.process (sineSample (n, 3121.0, 0.5), maxCut));

        // Linear 5 ms ramps towards -maxCut: never beyond, monotonic, there after 5 ms plus the
        // few samples the envelope needs to rise above -90 dB.
        for (size_t i = 1; i < out.size(); ++i)
        {
            ASSERT_GE (out[i], -maxCut);
            ASSERT_LE (out[i], out[i - 1] + 1.0e-6f);
        }
        EXPECT_EQ (out[static_cast<size_t> (rampSamples + 8)], -maxCut);
        EXPECT_EQ (out.back(), -maxCut);
        EXPECT_GT (out[static_cast<size_t> (rampSamples / 2 - 8)], -maxCut / 2.0f);
        EXPECT_LT (out[static_cast<size_t> (rampSamples / 2 + 8)], -maxCut / 2.0f);
    }
}

TEST (BandDetector, ConstantSineReturnsToZeroOnceAverageCaughtUp)
{
    auto d = voicingDetector();
    long n = 0;
    float out = 0.0f;
    // A few seconds in, the 4 s average is still catching up: a clear cut.
    for (; n < static_cast<long> (2.0 * fs); ++n)
        out = d.process (sineSample (n, 3121.0, 0.1), 6.0f);
    EXPECT_LT (out, -3.0f);

    // After about ten time constants the excess is gone.
    for (; n < static_cast<long> (40.0 * fs); ++n)
        out = d.process (sineSample (n, 3121.0, 0.1), 6.0f);
    float worst = 0.0f;
    for (; n < static_cast<long> (41.0 * fs); ++n)
        worst = std::min (worst, d.process (sineSample (n, 3121.0, 0.1), 6.0f));
    EXPECT_GT (worst, -0.05f);
    const double level = 20.0 * std::log10 (d.envelope);
    EXPECT_NEAR (d.averageDb, level, 0.1);
}

TEST (BandDetector, ZeroMaxCutGivesZero)
{
    auto d = voicingDetector();
    for (long n = 0; n < 48000; ++n)
        ASSERT_EQ (d.process (sineSample (n, 3121.0, 0.9), 0.0f), 0.0f);
    EXPECT_GT (d.reductionDb, 0.0f); // the detector itself did see an excess

    // Switching maxCut to 0 while cutting: back to 0 after a 5 ms ramp.
    auto e = voicingDetector();
    for (long n = 0; n < 4800; ++n)
        e.process (sineSample (n, 3121.0, 0.9), 6.0f);
    float out = -1.0f;
    for (long n = 4800; n < 4800 + 241; ++n)
        out = e.process (sineSample (n, 3121.0, 0.9), 0.0f);
    EXPECT_EQ (out, 0.0f);
}

TEST (BandDetector, TargetReevaluatedEveryFourCalls)
{
    auto d = voicingDetector();
    float previous = d.reductionDb;
    for (long n = 0; n < 4000; ++n)
    {
        // A slowly rising amplitude so that the envelope level changes on every call.
        d.process (sineSample (n, 1000.0, 0.001 + 0.0002 * static_cast<double> (n)), 6.0f);
        if (n % 4 == 0)
            ASSERT_EQ (d.updateCounter, 4) << n;
        else
        {
            ASSERT_EQ (d.updateCounter, 4 - static_cast<int> (n % 4)) << n;
            ASSERT_EQ (d.reductionDb, previous) << n;
        }
        previous = d.reductionDb;
    }

    // The first call after a reset updates at once.
    d.reset();
    EXPECT_EQ (d.averageDb, -100.0);
    EXPECT_EQ (d.updateCounter, 0);
    EXPECT_EQ (d.reductionSmoother.getCurrentValue(), 0.0f);
    EXPECT_FALSE (d.reductionSmoother.isSmoothing());
    d.process (0.5f, 6.0f);
    EXPECT_EQ (d.updateCounter, 4);
    EXPECT_GT (d.reductionDb, 0.0f);
}

TEST (BandDetector, CutIsTwoThirdsOfExcess)
{
    // After settling on a quiet level, a 9 dB jump asks for a 6 dB cut (two thirds of it).
    auto d = voicingDetector();
    long n = 0;
    for (; n < static_cast<long> (40.0 * fs); ++n)
        d.process (sineSample (n, 3121.0, 0.01), 12.0f);
    const double amplitude = 0.01 * fromDb (9.0);
    float out = 0.0f;
    for (long i = 0; i < static_cast<long> (0.2 * fs); ++i, ++n)
        out = d.process (sineSample (n, 3121.0, amplitude), 12.0f);
    // Two thirds of the 9 dB excess, less what the 4 s average has followed in the 0.2 s since.
    EXPECT_NEAR (out, -(2.0 / 3.0) * 9.0 * std::exp (-0.2 / 4.0), 0.05);
}

TEST (BandDetector, RespondingToARunMatchesRespondingSampleBySample)
{
    // Runs of every length around the update interval and longer ones, so that runs start at
    // every phase of the update counter; a burst, decays and silence, so that the cut ramps both
    // ways, at two maximum cuts.
    for (float maxCut : { 6.0f, 12.0f })
    {
        auto one = voicingDetector(), all = voicingDetector();
        std::vector<float> levels;
        long n = 0;
        int runIndex = 0;
        float deepest = 0.0f;
        while (n < static_cast<long> (1.5 * fs))
        {
            const int length = std::array { 1, 2, 3, 4, 5, 7, 64, 257, 1000 }[static_cast<size_t> (runIndex++ % 9)];
            levels.clear();
            std::vector<float> expected;
            for (int k = 0; k < length; ++k, ++n)
            {
                const double amplitude = (n / 9000) % 3 == 0 ? 0.8 : ((n / 9000) % 3 == 1 ? 0.05 : 0.0);
                const float x = sineSample (n, 3121.0, amplitude);
                expected.push_back (one.respond (one.follow (x), maxCut));
                levels.push_back (all.follow (x));
            }
            all.respondToAll (levels.data(), length, maxCut);
            for (int k = 0; k < length; ++k)
                ASSERT_EQ (levels[static_cast<size_t> (k)], expected[static_cast<size_t> (k)])
                    << "max cut " << maxCut << ", run of " << length << ", sample " << k;
            ASSERT_EQ (all.updateCounter, one.updateCounter);
            ASSERT_EQ (all.averageDb, one.averageDb);
            ASSERT_EQ (all.reductionDb, one.reductionDb);
            ASSERT_EQ (all.reductionSmoother.getCurrentValue(), one.reductionSmoother.getCurrentValue());
            deepest = std::min (deepest, *std::min_element (levels.begin(), levels.end()));
        }
        EXPECT_LT (deepest, -maxCut / 2.0f); // the cut did ramp
    }
}
