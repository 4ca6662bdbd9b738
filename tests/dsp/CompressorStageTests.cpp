#include "DspTestHelpers.h"
#include "dsp/CompressorStage.h"
#include "dsp/StageSpec.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace veranto;

using namespace dsptest;

namespace
{
constexpr double fs = 48000.0;

StageSpec specFor (int channels, int maxBlockSize) { return { fs, maxBlockSize, channels }; }

// The stage on a whole buffer.
void process (CompressorStage& comp, juce::AudioBuffer<float>& b, float amount)
{
    comp.process (ChannelPair::of (b), amount);
}

// Runs `numSamples` of gen(channel, n) through the stage in chunks; returns the last chunk's
// gain reduction and calls onChunk(output buffer, start) after each.
template <typename Gen, typename OnChunk>
float runStage (CompressorStage& comp, float amount, int numChannels, long numSamples, int chunk, Gen gen, long& clock,
                OnChunk onChunk)
{
    juce::AudioBuffer<float> b (numChannels, chunk);
    for (long start = 0; start < numSamples; start += chunk)
    {
        const int n = static_cast<int> (std::min<long> (chunk, numSamples - start));
        b.setSize (numChannels, n, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, gen (c, clock + i));
        process (comp, b, amount);
        onChunk (b, clock);
        clock += n;
    }
    return comp.getGainReductionDb();
}

template <typename Gen>
float runStage (CompressorStage& comp, float amount, int numChannels, long numSamples, int chunk, Gen gen, long& clock)
{
    return runStage (comp, amount, numChannels, numSamples, chunk, gen, clock,
                     [] (const juce::AudioBuffer<float>&, long) {});
}

double tanhLimiter (double u) { return 1.05 * std::tanh (std::clamp (u, -4.97, 4.97)); }

// Release of the rider as the ODE du/dt = -u / (0.06 + 4.5 u), u = 1 - gain (time constant
// 0.06 s + 4.5 s × (1 - gain)): the time for u to fall from u0 to u1.
double releaseTime (double u0, double u1) { return 0.06 * std::log (u0 / u1) + 4.5 * (u0 - u1); }
} // namespace

TEST (CompressorStage, UnpreparedPassesAudioAndWritesNothing)
{
    CompressorStage comp;
    EXPECT_EQ (comp.getRiderGain(), 1.0);
    EXPECT_EQ (comp.getLatencyInSamples(), 0.0f);
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    b.setSample (0, 3, 0.9f);
    process (comp, b, 1.0f);
    EXPECT_EQ (b.getSample (0, 3), 0.9f);
    EXPECT_EQ (b.getSample (0, 4), 0.0f);
    EXPECT_EQ (comp.getGainReductionDb(), 0.0f);
    EXPECT_EQ (comp.getRiderGain(), 1.0);
}

TEST (CompressorStage, PrepareBuildsTheTwoTimesOversampler)
{
    CompressorStage comp;
    comp.prepare (specFor (2, 512));

    // The latency is that of a 2× half-band polyphase IIR stage at maximum quality: fractional,
    // and the same as a reference oversampler built with that configuration.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                              false);
    reference.initProcessing (512);
    EXPECT_EQ (comp.getLatencyInSamples(), reference.getLatencyInSamples());
    EXPECT_GT (comp.getLatencyInSamples(), 0.0f);
}

TEST (CompressorStage, ChunkLongerThanPreparedRunsInPieces)
{
    // Four chunks of the prepared size, and one chunk four times as long: the same audio.
    CompressorStage comp, pieces;
    comp.prepare (specFor (2, 512));
    pieces.prepare (specFor (2, 512));
    juce::AudioBuffer<float> whole (2, 2048), inPieces (2, 2048);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            whole.setSample (c, i, static_cast<float> (0.8 * std::sin (0.05 * i + c)));
    inPieces.makeCopyOf (whole);
    for (int start = 0; start < 2048; start += 512)
    {
        juce::AudioBuffer<float> view (inPieces.getArrayOfWritePointers(), 2, start, 512);
        process (comp, view, 0.7f);
    }
    process (pieces, whole, 0.7f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (whole.getSample (c, i), inPieces.getSample (c, i)) << c << " " << i;
}

TEST (CompressorStage, AmountZeroIsOnlyMakeupAndLimiter)
{
    CompressorStage comp;
    comp.prepare (specFor (2, 512));
    long clock = 0;
    float lastOut = 0.0f;
    runStage (
        comp, 0.0f, 2, 9600, 512, [] (int, long) { return 1.0f; }, clock,
        [&] (const juce::AudioBuffer<float>& b, long)
        {
            EXPECT_EQ (comp.getGainReductionDb(), 0.0f);
            lastOut = b.getSample (1, b.getNumSamples() - 1);
        });
    EXPECT_EQ (comp.getRiderGain(), 1.0);
    EXPECT_NEAR (lastOut, tanhLimiter (0.95), 1.0e-3);
    EXPECT_NEAR (lastOut, 0.777, 1.0e-3);

    // Small signals: a gain of 1.05 × 0.95 = 0.9975 (-0.02 dB).
    CompressorStage small;
    small.prepare (specFor (1, 256));
    MeasureOptions opt;
    opt.amplitude = 0.001;
    EXPECT_NEAR (measureGainDb ([&] (juce::AudioBuffer<float>& b) { process (small, b, 0.0f); }, 1000.0, fs, opt),
                 toDb (0.9975), 0.005);
}

TEST (CompressorStage, FullAmountOnPeaksOfOneTenth)
{
    CompressorStage comp;
    comp.prepare (specFor (2, 512));
    MeasureOptions opt;
    opt.amplitude = 0.1;
    opt.numChannels = 2;
    opt.settleSeconds = 3.0;
    opt.measureSeconds = 0.5;
    const auto gains = measureGains ([&] (juce::AudioBuffer<float>& b) { process (comp, b, 1.0f); }, 1000.0, fs, opt);

    // Rider near 1/2.125 (-6.5 dB), make-up 0.95 × 10^0.35 ≈ 2.127: level roughly unchanged.
    EXPECT_NEAR (comp.getGainReductionDb(), toDb (1.0 / 2.125), 0.2);
    // Small-signal gain 1.05 × rider × make-up: +0.43 dB, roughly unchanged.
    const double expected = toDb (1.05 * 0.95 * std::pow (10.0, 0.35) / 2.125);
    for (double g : gains)
    {
        EXPECT_NEAR (toDb (g), expected, 0.1);
        EXPECT_NEAR (toDb (g), 0.0, 0.5);
    }
}

TEST (CompressorStage, ReductionNeverBelowMinusSixty)
{
    CompressorStage comp;
    comp.prepare (specFor (2, 256));
    long clock = 0;
    float worstOut = 0.0f;
    runStage (
        comp, 1.0f, 2, 48000, 256,
        [] (int, long n)
        { return static_cast<float> (1.0e5 * std::sin (2.0 * pi * 100.0 * static_cast<double> (n) / fs)); },
        clock,
        [&] (const juce::AudioBuffer<float>& b, long)
        {
            EXPECT_GE (comp.getGainReductionDb(), -60.0f);
            worstOut = std::max (worstOut, b.getMagnitude (0, b.getNumSamples()));
        });
    EXPECT_NEAR (comp.getGainReductionDb(), -60.0f, 1.0e-3f);
    // The limiter bounds the oversampled signal to 1.05; the down-sampling filter's ringing on the
    // hard-limited waveform adds some overshoot but nothing runs away.
    EXPECT_LT (worstOut, 2.0f);
}

TEST (CompressorStage, AttackWithinMilliseconds)
{
    CompressorStage comp;
    comp.prepare (specFor (2, 48));
    long clock = 0;
    runStage (
        comp, 1.0f, 2, 4800, 48, [] (int, long) { return 0.0f; }, clock);
    EXPECT_EQ (comp.getRiderGain(), 1.0);

    // A step to 0.5 at amount 1: target 1 / (15 × 0.5 × 0.75 + 1) = 1/6.625; gain falls with a
    // 1.5 ms time constant: g(t) = target + (1 - target) e^(-t / 1.5 ms).
    const double target = 1.0 / 6.625;
    std::vector<double> gainAtMs;
    runStage (
        comp, 1.0f, 2, 960, 48, [] (int, long) { return 0.5f; }, clock,
        [&] (const juce::AudioBuffer<float>&, long) { gainAtMs.push_back (comp.getRiderGain()); });
    const auto expected = [&] (double ms) { return target + (1.0 - target) * std::exp (-ms / 1.5); };
    // The up-sampling filter delays the step by a fraction of a millisecond; allow that.
    EXPECT_NEAR (toDb (gainAtMs[1]), toDb (expected (2.0)), 1.0); // after 2 ms
    EXPECT_NEAR (toDb (gainAtMs[4]), toDb (expected (5.0)), 0.5); // after 5 ms
    EXPECT_NEAR (toDb (gainAtMs[19]), toDb (target), 0.05); // after 20 ms
    EXPECT_NEAR (toDb (gainAtMs[9]), toDb (target), 0.3); // after 10 ms
}

TEST (CompressorStage, ReleaseFastAfterSlightAndSlowAfterDeepReduction)
{
    struct Case
    {
        float amount;
        float level;
    } cases[] = { { 0.1f, 0.1f }, { 0.3f, 0.3f }, { 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        CompressorStage comp;
        comp.prepare (specFor (1, 64));
        long clock = 0;
        runStage (
            comp, c.amount, 1, static_cast<long> (0.2 * fs), 64, [&] (int, long) { return c.level; }, clock);
        // Let the up-sampling filter's tail pass, then measure from there.
        runStage (
            comp, c.amount, 1, 48, 8, [] (int, long) { return 0.0f; }, clock);
        const double u0 = 1.0 - comp.getRiderGain();
        const double u1 = u0 / std::exp (1.0);
        long samples = 0;
        while (1.0 - comp.getRiderGain() > u1 && samples < static_cast<long> (20.0 * fs))
        {
            runStage (
                comp, c.amount, 1, 8, 8, [] (int, long) { return 0.0f; }, clock);
            samples += 8;
        }
        const double measured = static_cast<double> (samples) / fs;
        const double expected = releaseTime (u0, u1);
        EXPECT_NEAR (measured, expected, 0.03 * expected + 0.001) << "u0 " << u0;

        if (c.amount < 0.2f)
        {
            EXPECT_LT (measured, 0.1); // near rest: about 60 ms
        }
        if (c.amount > 0.9f)
        {
            EXPECT_GT (measured, 2.0); // from deep: seconds
        }
    }
}

TEST (CompressorStage, RestSnapsToUnity)
{
    CompressorStage comp;
    comp.prepare (specFor (1, 64));
    long clock = 0;
    runStage (
        comp, 0.3f, 1, 4800, 64, [] (int, long) { return 0.1f; }, clock);
    EXPECT_LT (comp.getRiderGain(), 1.0);
    runStage (
        comp, 0.3f, 1, static_cast<long> (3.0 * fs), 64, [] (int, long) { return 0.0f; }, clock);
    EXPECT_EQ (comp.getRiderGain(), 1.0);
    EXPECT_EQ (comp.getGainReductionDb(), 0.0f);
}

TEST (CompressorStage, MonoUsesTheSingleChannel)
{
    CompressorStage comp;
    comp.prepare (specFor (2, 256));

    // Leave loud material in the oversampler's second channel...
    long clock = 0;
    runStage (
        comp, 1.0f, 2, 4800, 256, [] (int c, long) { return c == 1 ? 0.9f : 0.0f; }, clock);
    comp.reset();
    EXPECT_EQ (comp.getRiderGain(), 1.0);

    // ... then a quiet mono signal: only it drives the detector.
    const auto quiet = [] (int, long n)
    { return static_cast<float> (0.05 * std::sin (2.0 * pi * 500.0 * static_cast<double> (n) / fs)); };
    long monoClock = 0;
    const float monoGr = runStage (comp, 1.0f, 1, 24000, 256, quiet, monoClock);

    CompressorStage reference;
    reference.prepare (specFor (2, 256));
    long refClock = 0;
    const float stereoGr = runStage (
        reference, 1.0f, 2, 24000, 256, [&] (int c, long n) { return c == 0 ? quiet (c, n) : 0.0f; }, refClock);
    EXPECT_NEAR (monoGr, stereoGr, 1.0e-4f);
    EXPECT_NEAR (monoGr, toDb (1.0 / (15.0 * 0.05 * 0.75 + 1.0)), 0.2);
}

TEST (CompressorStage, StereoLinked)
{
    // One detector for both channels: the louder channel sets the gain of both.
    CompressorStage comp;
    comp.prepare (specFor (2, 256));
    MeasureOptions opt;
    opt.numChannels = 2;
    opt.amplitude = 0.01;
    opt.settleSeconds = 1.0;
    // Channel 1 gets an extra loud DC offset, channel 0 only the sine.
    const auto gains = measureGains (
        [&] (juce::AudioBuffer<float>& b)
        {
            juce::FloatVectorOperations::add (b.getWritePointer (1), 0.5f, b.getNumSamples());
            process (comp, b, 1.0f);
        },
        1000.0, fs, opt);
    const double expectedRider = 1.0 / (15.0 * 0.51 * 0.75 + 1.0); // peaks of 0.5 + 0.01
    const double makeup = 0.95 * std::pow (10.0, 7.0 / 20.0);
    EXPECT_NEAR (toDb (gains[0]), toDb (1.05 * expectedRider * makeup), 0.3);
}

// The release coefficient 1 - exp(-y) against a long-double reference, from the slowest release
// at 384 kHz (y ≈ 2.9e-7) through the fastest at 8 kHz (y ≈ 1e-3) and beyond, where std::exp takes over.
TEST (CompressorStage, ReleaseCoefficientIsOneMinusExp)
{
    for (double timeConstant : { 4.56, 2.0, 0.5, 0.06 })
        for (double rate : { 16000.0, 88200.0, 96000.0, 384000.0, 768000.0 })
        {
            const double y = 1.0 / (timeConstant * rate);
            const long double exact = -std::expm1 (-static_cast<long double> (y));
            EXPECT_NEAR (CompressorStage::releaseCoefficient (y), static_cast<double> (exact), 1.0e-12 * y)
                << timeConstant << " s at " << rate;
        }
    EXPECT_DOUBLE_EQ (CompressorStage::releaseCoefficient (0.5), 1.0 - std::exp (-0.5));
}
