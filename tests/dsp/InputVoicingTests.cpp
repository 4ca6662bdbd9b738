#include "DspTestHelpers.h"
#include "dsp/InputVoicing.h"

#include <gtest/gtest.h>

#include <random>

using namespace dsptest;

namespace
{
constexpr double fs = 48000.0;

struct Stage
{
    double hz, q, dB;
    bool lowShelf;
};

struct VoicingDesign
{
    double hpHz;
    int hpOrder;
    double lpHz;
    int lpOrder;
    std::vector<Stage> stages;
    double outputDb;
};

// The settings tables, written out here for the analytic responses.
const VoicingDesign line1 { 80.0, 3, 10000.0, 2,
                            { { 150.0, 0.7071, 3.0, true }, { 350.0, 1.0, -7.0, false }, { 1000.0, 1.0, -3.0, false } },
                            2.0 };
const VoicingDesign line2 { 75.0, 4, 12000.0, 2,
                            { { 120.0, 2.0, 6.0, false }, { 300.0, 0.75, -12.0, false }, { 1000.0, 1.0, -9.0, false } },
                            6.0 };

// Product of the stages' analytic responses with the dynamic 3121 Hz bell at `dynamicDb`.
double expectedDb (const VoicingDesign& v, double f, double dynamicDb)
{
    double mag = butterworthHighPass (f, v.hpHz, fs, v.hpOrder);
    mag *= v.lpOrder == 2 ? secondOrderLowPass (f, v.lpHz, fs, 0.7071) : butterworthLowPass (f, v.lpHz, fs, v.lpOrder);
    for (const auto& s : v.stages)
        mag *= svfMagnitude (f, s.hz, fs, s.q, s.dB, s.lowShelf);
    mag *= svfMagnitude (f, 3121.0, fs, 1.0, dynamicDb);
    return toDb (mag) + v.outputDb;
}

InputVoicing makeVoicing (int line)
{
    InputVoicing v;
    if (line == 1)
        v.configureLine1();
    else
        v.configureLine2();
    v.prepare (fs);
    return v;
}

BufferProcessor run (InputVoicing& v)
{
    return [&v] (juce::AudioBuffer<float>& b) { v.process (b, b.getNumChannels(), b.getNumSamples()); };
}
} // namespace

TEST (InputVoicing, ConstructionDefaultsAndSettingsTables)
{
    InputVoicing v;
    EXPECT_FALSE (v.hasLowShelf);
    EXPECT_FALSE (v.hasBand4);
    EXPECT_EQ (v.dynamicHz, 3121.0f);
    EXPECT_EQ (v.dynamicQ, 1.0f);
    EXPECT_EQ (v.dynamicStaticDb, -1.0f);
    EXPECT_EQ (v.dynamicMaxCutDb, 6.0f);
    EXPECT_EQ (v.dynamicCachedDb, 1.0e9f);
    EXPECT_EQ (v.outputGain, 1.0f);
    EXPECT_EQ (v.highPassHz, 80.0f);
    EXPECT_EQ (v.highPassOrder, 3);
    EXPECT_EQ (v.lowPassHz, 10000.0f);
    EXPECT_EQ (v.lowPassOrder, 2);

    auto l1 = makeVoicing (1);
    EXPECT_TRUE (l1.hasLowShelf);
    EXPECT_FALSE (l1.hasBand4);
    EXPECT_NEAR (l1.outputGain, fromDb (2.0), 1.0e-6);
    EXPECT_EQ (l1.bands[0].shape, SvfEqBand::Shape::lowShelf);
    EXPECT_EQ (l1.bands[8].shape, SvfEqBand::Shape::bell);
    EXPECT_NEAR (l1.bands[2].k, 1.0, 1.0e-7);

    auto l2 = makeVoicing (2);
    EXPECT_FALSE (l2.hasLowShelf);
    EXPECT_TRUE (l2.hasBand4);
    EXPECT_NEAR (l2.outputGain, fromDb (6.0), 1.0e-6);
    EXPECT_EQ (l2.highPass.order, 4);
    EXPECT_EQ (l2.lowPass.kind, FilterSection::Kind::lowPass);
    EXPECT_NEAR (l2.bands[2].k, 0.5, 1.0e-7);  // Q 2
    EXPECT_NEAR (l2.bands[5].k, 1.0 / 0.75, 1.0e-6);
    EXPECT_NEAR (l2.detector.attackCoeff, 1.0 - std::exp (-1.0 / (0.010 * fs)), 1.0e-9);
    EXPECT_NEAR (l2.detector.releaseCoeff, 1.0 - std::exp (-1.0 / (0.200 * fs)), 1.0e-9);
    EXPECT_NEAR (l2.detector.rmsCoeff, 1.0 - std::exp (-1.0 / (0.045 * fs)), 1.0e-9);
}

TEST (InputVoicing, SettledResponseMatchesProductOfStages)
{
    // Low-level sine of constant level; the detector's 4 s average needs about 30 s to catch
    // up from -100 dB, after which only the static -1 dB of the dynamic band remains.
    const double freqs[] = { 50.0, 120.0, 300.0, 1000.0, 3121.0, 6000.0, 11000.0 };
    for (int line : { 1, 2 })
    {
        const auto& design = line == 1 ? line1 : line2;
        for (double f : freqs)
        {
            auto v = makeVoicing (line);
            MeasureOptions opt;
            opt.numChannels = 2;
            opt.amplitude = 0.05;
            opt.settleSeconds = 32.0;
            opt.measureSeconds = 0.5;
            opt.blockSize = 512;
            const auto gains = measureGains (run (v), f, fs, opt);
            const double expected = expectedDb (design, f, -1.0);
            for (double g : gains)
                EXPECT_NEAR (toDb (g), expected, 0.2) << "LINE " << line << " at " << f << " Hz";
            EXPECT_NEAR (v.dynamicCachedDb, -1.0f, 0.2f) << "LINE " << line << " at " << f << " Hz";
        }
    }
}

TEST (InputVoicing, RightAfterResetTheCutStartsNearItsMaximum)
{
    auto v = makeVoicing (1);
    MeasureOptions opt;
    opt.amplitude = 0.05;
    opt.settleSeconds = 0.3;
    opt.measureSeconds = 0.2;
    const double measured = measureGainDb (run (v), 3121.0, fs, opt);
    EXPECT_NEAR (measured, expectedDb (line1, 3121.0, -7.0), 0.2);
}

TEST (InputVoicing, BurstAroundThreeKilohertzDeepensTheCut)
{
    for (int line : { 1, 2 })
    {
        auto v = makeVoicing (line);
        const auto& design = line == 1 ? line1 : line2;

        // Settle on a quiet 1 kHz tone (mono: the detection mean is the single channel).
        const auto quiet = [] (long n) { return 0.01 * std::sin (2.0 * pi * 1000.0 * static_cast<double> (n) / fs); };
        const auto burst = [] (long n) { return 0.3 * std::sin (2.0 * pi * 3000.0 * static_cast<double> (n) / fs); };
        juce::AudioBuffer<float> b (1, 480);
        long n = 0;
        const auto feed = [&] (long count, bool withBurst, std::vector<float>* out) {
            for (long done = 0; done < count; done += 480)
            {
                for (int i = 0; i < 480; ++i)
                    b.setSample (0, i, static_cast<float> (quiet (n + i) + (withBurst ? burst (n + i) : 0.0)));
                v.process (b, 1, 480);
                if (out != nullptr)
                    out->insert (out->end(), b.getReadPointer (0), b.getReadPointer (0) + 480);
                n += 480;
            }
        };
        feed (static_cast<long> (32.0 * fs), false, nullptr);
        EXPECT_NEAR (v.dynamicCachedDb, -1.0f, 0.1f);

        // The burst: within milliseconds (10 ms attack, 5 ms ramps) towards -7 dB.
        std::vector<float> out;
        feed (480, true, &out);  // 10 ms
        feed (480, true, &out);  // 20 ms
        EXPECT_LT (v.dynamicCachedDb, -6.9f) << line;
        EXPECT_GE (v.dynamicCachedDb, -7.0f) << line;
        const long burstStart = n - 960;
        feed (static_cast<long> (0.2 * fs), true, &out);
        EXPECT_NEAR (v.dynamicCachedDb, -7.0f, 0.01f) << line;

        // The measured 3 kHz gain during the burst matches the stages with a -7 dB dynamic band.
        const int window = static_cast<int> (0.15 * fs);
        const auto start = static_cast<long> (out.size()) - window;
        const auto fit = fitSine (out.data() + start, window, 3000.0, fs, burstStart + start);
        EXPECT_NEAR (toDb (fit.amplitude / 0.3), expectedDb (design, 3000.0, -7.0), 0.2) << line;

        // When the burst ends the cut relaxes back to the static -1 dB.
        feed (static_cast<long> (2.0 * fs), false, nullptr);
        EXPECT_NEAR (v.dynamicCachedDb, -1.0f, 0.1f) << line;
    }
}

TEST (InputVoicing, ResetClearsEverything)
{
    for (int line : { 1, 2 })
    {
        auto used = makeVoicing (line);
        auto fresh = makeVoicing (line);

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
        juce::AudioBuffer<float> noise (2, 512);
        for (int block = 0; block < 200; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    noise.setSample (c, i, dist (rng));
            used.process (noise, 2, 512);
        }
        EXPECT_GT (used.detector.averageDb, -90.0);
        used.reset();
        EXPECT_EQ (used.detector.averageDb, -100.0);
        EXPECT_EQ (used.detector.envelope, 0.0f);
        for (const auto& band : used.bands)
        {
            EXPECT_EQ (band.s1, 0.0f);
            EXPECT_EQ (band.s2, 0.0f);
        }

        // From here on it behaves exactly like a freshly prepared voicing.
        juce::AudioBuffer<float> a (2, 4800), b (2, 4800);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                a.setSample (c, i, dist (rng));
        b.makeCopyOf (a);
        used.process (a, 2, 4800);
        fresh.process (b, 2, 4800);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << line << " " << c << " " << i;
    }
}

TEST (InputVoicing, NothingForEmptyCountsAndMonoUsesChannelZero)
{
    auto v = makeVoicing (1);
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    v.process (b, 0, 64);
    v.process (b, 2, 0);
    EXPECT_EQ (b.getSample (0, 0), 1.0f);

    // Mono: only channel 0 is processed; channel 1 of the buffer is left alone.
    v.process (b, 1, 64);
    EXPECT_NE (b.getSample (0, 0), 1.0f);
    EXPECT_EQ (b.getSample (1, 0), 1.0f);
    EXPECT_EQ (v.bands[3].s1, 0.0f); // channel-1 bands untouched
    EXPECT_NE (v.bands[2].s1, 0.0f);
}
