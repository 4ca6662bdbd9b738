#include "DspTestHelpers.h"
#include "common/ExactlyEqual.h"
#include "dsp/InputVoicing.h"

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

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
const VoicingDesign line1 {
    80.0, 3, 10000.0, 2, { { 150.0, 0.7071, 3.0, true }, { 350.0, 1.0, -7.0, false }, { 1000.0, 1.0, -3.0, false } },
    2.0
};
const VoicingDesign line2 {
    75.0, 4, 12000.0, 2, { { 120.0, 2.0, 6.0, false }, { 300.0, 0.75, -12.0, false }, { 1000.0, 1.0, -9.0, false } },
    6.0
};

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
    InputVoicing v (line == 1 ? InputVoicing::line1 : InputVoicing::line2);
    v.prepare ({ fs, 4800, 2 });
    return v;
}

void process (InputVoicing& v, juce::AudioBuffer<float>& b, int channels, int samples)
{
    v.process (ChannelPair::of (b, channels, samples));
}

BufferProcessor run (InputVoicing& v)
{
    return [&v] (juce::AudioBuffer<float>& b) { process (v, b, b.getNumChannels(), b.getNumSamples()); };
}
} // namespace

// The voicings' rows against the tables written out above, which the responses are checked with.
TEST (InputVoicing, SettingsRowsMatchTheTables)
{
    for (int line : { 1, 2 })
    {
        const auto& row = line == 1 ? InputVoicing::line1 : InputVoicing::line2;
        const auto& design = line == 1 ? line1 : line2;
        EXPECT_EQ (row.highPass.kind, FilterSection::Kind::highPass);
        EXPECT_EQ (row.lowPass.kind, FilterSection::Kind::lowPass);
        EXPECT_EQ (row.highPass.cutoffHz, design.hpHz);
        EXPECT_EQ (row.highPass.order, design.hpOrder);
        EXPECT_EQ (row.lowPass.cutoffHz, design.lpHz);
        EXPECT_EQ (row.lowPass.order, design.lpOrder);
        EXPECT_EQ (row.outputDb, design.outputDb);

        std::vector<Stage> bands;
        for (const auto* band : { &row.lowShelf, &row.body, &row.box, &row.honk })
            if (band->on)
                bands.push_back ({ band->hz, band->q, band->gainDb, band == &row.lowShelf });
        ASSERT_EQ (bands.size(), design.stages.size()) << line;
        for (size_t i = 0; i < bands.size(); ++i)
        {
            EXPECT_NEAR (bands[i].hz, design.stages[i].hz, 1.0e-3) << line << " " << i;
            EXPECT_NEAR (bands[i].q, design.stages[i].q, 1.0e-6) << line << " " << i;
            EXPECT_EQ (bands[i].dB, design.stages[i].dB) << line << " " << i;
            EXPECT_EQ (bands[i].lowShelf, design.stages[i].lowShelf) << line << " " << i;
        }
    }

    // Before anything has run, no dynamic gain has been worked out.
    EXPECT_EQ (makeVoicing (1).getDynamicBandDb(), SvfEqBand::noCachedGainDb);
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
            EXPECT_NEAR (v.getDynamicBandDb(), -1.0f, 0.2f) << "LINE " << line << " at " << f << " Hz";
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
        const auto feed = [&] (long count, bool withBurst, std::vector<float>* out)
        {
            for (long done = 0; done < count; done += 480)
            {
                for (int i = 0; i < 480; ++i)
                    b.setSample (0, i, static_cast<float> (quiet (n + i) + (withBurst ? burst (n + i) : 0.0)));
                process (v, b, 1, 480);
                if (out != nullptr)
                    out->insert (out->end(), b.getReadPointer (0), b.getReadPointer (0) + 480);
                n += 480;
            }
        };
        feed (static_cast<long> (32.0 * fs), false, nullptr);
        EXPECT_NEAR (v.getDynamicBandDb(), -1.0f, 0.1f);

        // The burst: within milliseconds (10 ms attack, 5 ms ramps) towards -7 dB.
        std::vector<float> out;
        feed (480, true, &out); // 10 ms
        feed (480, true, &out); // 20 ms
        EXPECT_LT (v.getDynamicBandDb(), -6.9f) << line;
        EXPECT_GE (v.getDynamicBandDb(), -7.0f) << line;
        const long burstStart = n - 960;
        feed (static_cast<long> (0.2 * fs), true, &out);
        EXPECT_NEAR (v.getDynamicBandDb(), -7.0f, 0.01f) << line;

        // The measured 3 kHz gain during the burst matches the stages with a -7 dB dynamic band.
        const int window = static_cast<int> (0.15 * fs);
        const auto start = static_cast<long> (out.size()) - window;
        const auto fit = fitSine (out.data() + start, window, 3000.0, fs, burstStart + start);
        EXPECT_NEAR (toDb (fit.amplitude / 0.3), expectedDb (design, 3000.0, -7.0), 0.2) << line;

        // When the burst ends the cut relaxes back to the static -1 dB.
        feed (static_cast<long> (2.0 * fs), false, nullptr);
        EXPECT_NEAR (v.getDynamicBandDb(), -1.0f, 0.1f) << line;
    }
}

TEST (InputVoicing, ResetClearsEverything)
{
    // What a copy of a voicing makes of the input: the voicing itself is left as it was.
    const auto outputOf = [] (InputVoicing v, const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out (input);
        process (v, out, out.getNumChannels(), out.getNumSamples());
        return out;
    };
    const auto identical = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (! exactlyEqual (a.getSample (c, i), b.getSample (c, i)))
                    return false;
        return true;
    };

    for (int line : { 1, 2 })
    {
        auto used = makeVoicing (line);
        const auto fresh = makeVoicing (line);

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
        juce::AudioBuffer<float> noise (2, 512);
        for (int block = 0; block < 200; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    noise.setSample (c, i, dist (rng));
            process (used, noise, 2, 512);
        }
        // Loud noise has pulled the dynamic band down, and the filters ring with it.
        EXPECT_LT (used.getDynamicBandDb(), -1.5f) << line;

        juce::AudioBuffer<float> input (2, 4800);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                input.setSample (c, i, dist (rng));
        EXPECT_FALSE (identical (outputOf (used, input), outputOf (fresh, input))) << line;

        // After the reset it behaves exactly like a freshly prepared voicing.
        used.reset();
        EXPECT_TRUE (identical (outputOf (used, input), outputOf (fresh, input))) << line;
    }
}

TEST (InputVoicing, NothingForEmptyCountsAndMonoUsesChannelZero)
{
    auto v = makeVoicing (1);
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    process (v, b, 0, 64);
    process (v, b, 2, 0);
    EXPECT_EQ (b.getSample (0, 0), 1.0f);

    // Mono: only channel 0 is processed; channel 1 of the buffer is left alone.
    process (v, b, 1, 64);
    EXPECT_NE (b.getSample (0, 0), 1.0f);
    EXPECT_EQ (b.getSample (1, 0), 1.0f);
}

TEST (InputVoicing, HowAChunkIsCutDoesNotChangeTheOutput)
{
    // The detection and the dynamic band run in pieces, one piece's band beside the next one's
    // detection: chunks of any length, across the piece boundaries, give the same samples as
    // chunks of the prepared size. Loud and quiet stretches keep the detector's cut moving.
    const int lengths[] = { 1, 37, 63, 64, 65, 127, 128, 129, 300, 1000, 4800 };
    for (int line : { 1, 2 })
        for (int channels : { 2, 1 })
        {
            constexpr int total = 48000;
            juce::AudioBuffer<float> whole (channels, total);
            std::mt19937 rng (5);
            std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < total; ++i)
                    whole.setSample (c, i, dist (rng) * ((i / 3000) % 2 == 0 ? 0.8f : 0.02f));
            juce::AudioBuffer<float> cut (whole);

            auto reference = makeVoicing (line), pieces = makeVoicing (line);
            for (int start = 0; start < total; start += 4800)
                reference.process (
                    ChannelPair::of (whole, channels, total).slice (start, std::min (4800, total - start)));
            size_t next = 0;
            for (int start = 0; start < total;)
            {
                const int length = std::min (lengths[next++ % std::size (lengths)], total - start);
                pieces.process (ChannelPair::of (cut, channels, total).slice (start, length));
                start += length;
            }

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < total; ++i)
                    ASSERT_EQ (cut.getSample (c, i), whole.getSample (c, i))
                        << "line " << line << ", " << channels << " channels, channel " << c << ", sample " << i;
            EXPECT_EQ (pieces.getDynamicBandDb(), reference.getDynamicBandDb());
        }
}
