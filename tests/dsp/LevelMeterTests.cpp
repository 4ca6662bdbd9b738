#include "DspTestHelpers.h"
#include "dsp/LevelMeter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace veranto;

using namespace dsptest;

namespace
{
constexpr double fs = 48000.0;

void prepare (LevelMeter& m, double rate = fs) { m.prepare ({ rate, 512, 2 }); }

// The one-pole coefficients of the meter's time constants, worked out here: 50 ms rising, 150 ms
// falling.
double coefficientFor (double seconds, double rate = fs) { return 1.0 - std::exp (-1.0 / (rate * seconds)); }

// Feeds `seconds` of a signal in blocks of 512 samples; gen(channel, sampleIndex) -> value.
template <typename Gen>
void feed (LevelMeter& m, int numChannels, int numSamples, Gen gen, long& clock)
{
    juce::AudioBuffer<float> b (numChannels, 512);
    for (int start = 0; start < numSamples; start += 512)
    {
        const int n = std::min (512, numSamples - start);
        b.setSize (numChannels, n, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, gen (c, clock + i));
        m.process (ChannelPair::of (b));
        clock += n;
    }
}

float sineAt (long n, double amplitude = 1.0)
{
    return static_cast<float> (amplitude * std::sin (2.0 * pi * 997.0 * static_cast<double> (n) / fs));
}

// What a steady sine of amplitude A reads. The per-sample one-pole follows x² with attack
// coefficient a while rising and release coefficient r while falling; for a tone much faster
// than the 50/150 ms time constants the mean square settles at the m where the average pull
// up equals the average pull down: a·E[(A²sin²θ - m)+] = r·E[(m - A²sin²θ)+]. Because attack is
// three times faster than release, m is above A²/2: a full-scale sine reads about -1.75 dB,
// not the -3.01 dB of its true RMS.
double settledSineDb (double amplitude)
{
    const double a = coefficientFor (0.05), r = coefficientFor (0.15);
    constexpr int points = 20000;
    double lo = 0.0, hi = amplitude * amplitude;
    for (int it = 0; it < 60; ++it)
    {
        const double mid = 0.5 * (lo + hi);
        double up = 0.0, down = 0.0;
        for (int i = 0; i < points; ++i)
        {
            const double s = amplitude * amplitude * std::pow (std::sin (pi * (i + 0.5) / points), 2.0);
            up += std::max (s - mid, 0.0);
            down += std::max (mid - s, 0.0);
        }
        (a * up > r * down ? lo : hi) = mid;
    }
    return 10.0 * std::log10 (0.5 * (lo + hi));
}

void feedOne (LevelMeter& m, std::initializer_list<float> samples)
{
    juce::AudioBuffer<float> b (1, static_cast<int> (samples.size()));
    int i = 0;
    for (float s : samples)
        b.setSample (0, i++, s);
    m.process (ChannelPair::of (b));
}

void feedSilence (LevelMeter& m, int numSamples)
{
    juce::AudioBuffer<float> b (1, numSamples);
    b.clear();
    m.process (ChannelPair::of (b));
}
} // namespace

TEST (LevelMeter, BeforePrepare)
{
    LevelMeter m;
    EXPECT_EQ (m.getLevelDb(), -100.0f);
    EXPECT_FALSE (m.isClipping());
    // Without a hold a clipping sample does not light the lamp.
    feedOne (m, { 1.0f });
    EXPECT_FALSE (m.isClipping());
}

// One sample of 1 after silence: the mean square rises by the attack coefficient; then in
// silence it falls by the release coefficient per sample.
TEST (LevelMeter, Prepare)
{
    for (double rate : { fs, 44100.0 })
    {
        LevelMeter m;
        prepare (m, rate);
        EXPECT_EQ (m.getLevelDb(), -100.0f);
        feedOne (m, { 1.0f });
        const double attack = coefficientFor (0.05, rate);
        EXPECT_NEAR (m.getLevelDb(), 10.0 * std::log10 (attack), 0.002) << rate; // single precision
        feedSilence (m, 1);
        EXPECT_NEAR (m.getLevelDb(), 10.0 * std::log10 (attack * (1.0 - coefficientFor (0.15, rate))), 0.002) << rate;
    }
}

TEST (LevelMeter, FullScaleSineReading)
{
    LevelMeter m;
    prepare (m);
    long clock = 0;
    feed (
        m, 2, 48000, [] (int, long n) { return sineAt (n); }, clock);
    EXPECT_NEAR (m.getLevelDb(), settledSineDb (1.0), 0.05);
    EXPECT_NEAR (m.getLevelDb(), -1.75, 0.05);

    // A constant level (no ripple for the asymmetric ballistics to rectify) reads its true RMS.
    LevelMeter dc;
    prepare (dc);
    long clock2 = 0;
    feed (
        dc, 2, 96000, [] (int, long) { return -0.5f; }, clock2);
    EXPECT_NEAR (dc.getLevelDb(), -6.0206, 0.01);
}

TEST (LevelMeter, OneSilentChannelReadsThreeDbLower)
{
    LevelMeter both, one;
    prepare (both);
    prepare (one);
    long c1 = 0, c2 = 0;
    feed (
        both, 2, 48000, [] (int, long n) { return sineAt (n, 0.5); }, c1);
    feed (
        one, 2, 48000, [] (int c, long n) { return c == 0 ? sineAt (n, 0.5) : 0.0f; }, c2);
    EXPECT_NEAR (both.getLevelDb() - one.getLevelDb(), 3.0103, 0.01);
    EXPECT_NEAR (both.getLevelDb(), settledSineDb (0.5), 0.05);
}

TEST (LevelMeter, ClipHoldsForOnePointFiveSecondsOfSamples)
{
    struct Case
    {
        double rate;
        float peak;
        int holdSamples; // 1.5 s
    } cases[] = { { fs, 1.0f, 72000 }, { fs, -1.0f, 72000 }, { 44100.0, 1.0f, 66150 } };
    for (const auto& c : cases)
    {
        LevelMeter m;
        prepare (m, c.rate);
        feedOne (m, { c.peak });
        EXPECT_TRUE (m.isClipping());
        feedSilence (m, c.holdSamples - 1);
        EXPECT_TRUE (m.isClipping()) << c.rate;
        feedSilence (m, 1);
        EXPECT_FALSE (m.isClipping()) << c.rate;
    }

    // The hold is counted in processed samples only, from the clipping sample on.
    LevelMeter m;
    prepare (m);
    feedOne (m, { 0.0f, 1.5f, 0.0f, 0.0f });
    feedSilence (m, 72000 - 3);
    EXPECT_TRUE (m.isClipping());
    feedSilence (m, 1);
    EXPECT_FALSE (m.isClipping());
}

TEST (LevelMeter, JustBelowFullScaleNeverClips)
{
    LevelMeter m;
    prepare (m);
    long clock = 0;
    feed (
        m, 2, 96000, [] (int, long n) { return n % 2 == 0 ? 0.999f : -0.999f; }, clock);
    EXPECT_FALSE (m.isClipping());
    EXPECT_NEAR (m.getLevelDb(), 20.0 * std::log10 (0.999), 0.01);
}

TEST (LevelMeter, NanResetsToFloor)
{
    LevelMeter m;
    prepare (m);
    long clock = 0;
    feed (
        m, 1, 4800, [] (int, long n) { return sineAt (n); }, clock);
    EXPECT_GT (m.getLevelDb(), -10.0f);
    feedOne (m, { 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f });
    EXPECT_EQ (m.getLevelDb(), -100.0f);
    // Clean signal afterwards is measured again.
    feed (
        m, 1, 48000, [] (int, long n) { return sineAt (n); }, clock);
    EXPECT_NEAR (m.getLevelDb(), settledSineDb (1.0), 0.05);
}

TEST (LevelMeter, ReleaseTo150MsAndFloor)
{
    LevelMeter m;
    prepare (m);
    long clock = 0;
    feed (
        m, 1, 96000, [] (int, long n) { return sineAt (n); }, clock);
    const double startDb = m.getLevelDb();

    // In silence the mean square decays as exp(-t / 0.15 s): 4.343 dB per 150 ms.
    long elapsed = 0;
    for (double t : { 0.15, 0.6, 1.5, 3.0 })
    {
        const long target = static_cast<long> (t * fs);
        feedSilence (m, static_cast<int> (target - elapsed));
        elapsed = target;
        const double expected = startDb - 10.0 * std::log10 (std::exp (1.0)) * t / 0.15;
        EXPECT_NEAR (m.getLevelDb(), expected, 0.05) << t;
    }
    // The floor: RMS at or below 0.00001 (t ≈ 3.35 s) reads -100.
    feedSilence (m, static_cast<int> (0.5 * fs));
    EXPECT_EQ (m.getLevelDb(), -100.0f);
}

TEST (LevelMeter, EmptyBufferDoesNothing)
{
    LevelMeter m;
    prepare (m);
    feedOne (m, { 1.0f });
    const float level = m.getLevelDb();
    juce::AudioBuffer<float> empty (1, 0), none (0, 16);
    m.process (ChannelPair::of (empty));
    m.process (ChannelPair::of (none));
    EXPECT_EQ (m.getLevelDb(), level);
    // The hold has not moved either: it ends 72000 samples after the clip.
    feedSilence (m, 71999);
    EXPECT_TRUE (m.isClipping());
    feedSilence (m, 1);
    EXPECT_FALSE (m.isClipping());
}

// Two meters in one pass read exactly as each on its own, stereo and mono, through rises,
// releases, clips and their hold, over chunks of several lengths.
TEST (LevelMeter, TwoMetersInOnePassReadAsEachAlone)
{
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        LevelMeter alone[2], together[2];
        for (auto* meters : { alone, together })
            for (int m = 0; m < 2; ++m)
                prepare (meters[m]);

        // The first meter's signal swells past full scale and falls back; the second's is quieter.
        const auto signal = [] (int meter, int c, long n)
        {
            const double swell = 0.2 + 1.0 * std::abs (std::sin (static_cast<double> (n) / 1500.0));
            return sineAt (n + 31 * c, meter == 0 ? swell : 0.3 * swell);
        };
        juce::AudioBuffer<float> first (channels, 512), second (channels, 512);
        long clock = 0;
        for (const int length : { 512, 37, 1, 300, 512, 64, 512, 512, 512, 512, 200, 512, 512, 512 })
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                {
                    first.setSample (c, i, signal (0, c, clock + i));
                    second.setSample (c, i, signal (1, c, clock + i));
                }
            const auto a = ChannelPair::of (first, channels, length), b = ChannelPair::of (second, channels, length);
            alone[0].process (a);
            alone[1].process (b);
            LevelMeter::processBoth (together[0], a, together[1], b);
            clock += length;

            for (int m = 0; m < 2; ++m)
            {
                ASSERT_EQ (together[m].getLevelDb(), alone[m].getLevelDb()) << "meter " << m << " at sample " << clock;
                ASSERT_EQ (together[m].isClipping(), alone[m].isClipping()) << "meter " << m << " at sample " << clock;
            }
        }
        EXPECT_TRUE (alone[0].isClipping()); // the first signal did reach full scale, within the hold
    }
}
