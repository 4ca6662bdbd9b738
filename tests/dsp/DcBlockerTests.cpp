/*
 * Tests the one-pole DC blocker: how its pole follows the sample rate, that a DC offset is removed
 * while a 1 kHz sine passes, that measured gains match the analytic response of (1 - z^-1)/(1 - R
 * z^-1), and that silence in gives exact silence out.
 */
#include "DspTestHelpers.h"
#include "dsp/DcBlocker.h"

#include <gtest/gtest.h>

using namespace veranto;

using namespace dsptest;

TEST (DcBlocker, Pole)
{
    DcBlocker b;
    // Before prepare the pole has a default. The later expectations pin it to 1 - 2π·5/fs held
    // within [0.9, 0.999999]: 300 Hz gives about 0.895 and 1e9 Hz about 0.99999997, and both are
    // clamped.
    EXPECT_EQ (b.pole, 0.9993);
    b.prepare (44100.0);
    EXPECT_NEAR (b.pole, 0.9992876, 1.0e-7);
    b.prepare (300.0);
    EXPECT_EQ (b.pole, 0.9);
    b.prepare (310.0);
    EXPECT_EQ (b.pole, 0.9);
    b.prepare (320.0);
    EXPECT_NEAR (b.pole, 1.0 - 2.0 * pi * 5.0 / 320.0, 1.0e-12);
    EXPECT_GT (b.pole, 0.9);
    b.prepare (1.0e9);
    EXPECT_EQ (b.pole, 0.999999);
}

TEST (DcBlocker, RemovesOffsetWithFiveHertzCorner)
{
    const double fs = 48000.0;
    DcBlocker b;
    b.prepare (fs);

    const double R = DcBlocker::poleFor (fs);
    const auto analyticDb = [R, fs] (double f)
    {
        // |(1 - z^-1) / (1 - R z^-1)| at z = e^(jω)
        const auto z = std::polar (1.0, 2.0 * pi * f / fs);
        return toDb (std::abs ((1.0 - 1.0 / z) / (1.0 - R / z)));
    };

    // 0.5 of DC under a 1 kHz sine: after 1 s (about 30 time constants) the offset is gone and
    // the sine passes (within 0.005 dB of unity).
    const int n = 96000;
    auto x = makeSine (1000.0, fs, n, 0.25);
    for (auto& v : x)
        v = b.processSample (v + 0.5f);
    // Fits samples 48000 to 95999, the last second of output, after the offset has decayed.
    const auto fit = fitSine (x.data() + 48000, 48000, 1000.0, fs, 48000);
    EXPECT_NEAR (fit.dc, 0.0, 1.0e-5);
    EXPECT_NEAR (toDb (fit.amplitude / 0.25), analyticDb (1000.0), 0.0005);
    EXPECT_NEAR (analyticDb (1000.0), 0.0, 0.005);

    // The corner: about -3 dB at 5 Hz.
    EXPECT_NEAR (analyticDb (5.0), -3.0, 0.05);

    // reset clears the state but keeps the pole, so the measurements below still use R.
    b.reset();
    EXPECT_EQ (b.x1, 0.0);
    EXPECT_EQ (b.y1, 0.0);
    EXPECT_EQ (b.pole, R);
    MeasureOptions opt;
    // At 5 Hz the helper's 20-period floor, 20 × 48000 / 5 = 192000 samples (4 s), overrides this
    // settle time.
    opt.settleSeconds = 2.0;
    opt.measureSeconds = 4.0;
    const double measured = measureGainDb ([&] (juce::AudioBuffer<float>& buf)
                                           { b.process (buf.getWritePointer (0), buf.getNumSamples()); },
                                           5.0, fs, opt);
    EXPECT_NEAR (measured, analyticDb (5.0), 0.01);
    EXPECT_NEAR (measureGainDb ([&] (juce::AudioBuffer<float>& buf)
                                { b.process (buf.getWritePointer (0), buf.getNumSamples()); },
                                20.0, fs, opt),
                 analyticDb (20.0), 0.005);
}

TEST (DcBlocker, ZeroInZeroOut)
{
    DcBlocker b;
    b.prepare (44100.0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (b.processSample (0.0f), 0.0f);
}
