/*
 * Tests FilterSection, a high- or low-pass section of order 1 to 4 designed from a sample rate, a
 * kind, a cutoff and an order. Measured gains are compared with Butterworth magnitudes, octave
 * slopes and the 0.45 fs cutoff cap. Processing is checked bit for bit against juce::dsp::IIR
 * cascades, against itself after reset, and against two sections run in one pass. Every test calls
 * design before process, and per-channel state is checked to carry between blocks and stay apart
 * between channels.
 */
#include "DspTestHelpers.h"
#include "dsp/DspMath.h"
#include "dsp/FilterSection.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <random>
#include <vector>

using namespace veranto;

using namespace dsptest;

namespace
{
// One section to test; name labels failures and cutoff is the nominal frequency before any cap.
struct SectionCase
{
    const char* name;
    FilterSection::Kind kind;
    float cutoff;
    int order;
};

// The six bank sections and the voicings' own sections.
const SectionCase sectionCases[] = {
    { "HPF 125 Hz order 1", FilterSection::Kind::highPass, 125.0f, 1 },
    { "HPF 80 Hz order 3", FilterSection::Kind::highPass, 80.0f, 3 },
    { "HPF 50 Hz order 3", FilterSection::Kind::highPass, 50.0f, 3 },
    { "LPF 8 kHz order 2", FilterSection::Kind::lowPass, 8000.0f, 2 },
    { "LPF 12 kHz order 3", FilterSection::Kind::lowPass, 12000.0f, 3 },
    { "LPF 16 kHz order 3", FilterSection::Kind::lowPass, 16000.0f, 3 },
    { "LINE 2 HPF 75 Hz order 4", FilterSection::Kind::highPass, 75.0f, 4 },
    { "LINE 1 LPF 10 kHz order 2", FilterSection::Kind::lowPass, 10000.0f, 2 },
    { "LINE 2 LPF 12 kHz order 2", FilterSection::Kind::lowPass, 12000.0f, 2 },
};

// Mirrors the cap the section applies: 12 kHz at 22050 Hz is compared with a 9922.5 Hz Butterworth
// response.
double expectedMagnitude (const SectionCase& sc, double f, double fs)
{
    const double fc = std::min (0.45 * fs, static_cast<double> (sc.cutoff));
    return sc.kind == FilterSection::Kind::highPass ? butterworthHighPass (f, fc, fs, sc.order)
                                                    : butterworthLowPass (f, fc, fs, sc.order);
}

// Builds the design in the order kind, cutoff, order.
FilterSection::Design designOf (const SectionCase& sc) { return { sc.kind, sc.cutoff, sc.order }; }

// Runs the section over the first channels and samples of the buffer, so a test can pass a
// one-channel buffer.
void process (FilterSection& s, juce::AudioBuffer<float>& b, int channels, int samples)
{
    s.process (ChannelPair::of (b, channels, samples));
}

// Captures the section by reference, so the returned processor is only used while s is alive, here
// within each test.
BufferProcessor run (FilterSection& s)
{
    return [&s] (juce::AudioBuffer<float>& b) { process (s, b, b.getNumChannels(), b.getNumSamples()); };
}
} // namespace

TEST (FilterSection, MeasuredGainMatchesButterworth)
{
    const double freqs[] = { 20,   31.5, 50,   63,    80,    100,   125,   250,   500,
                             1000, 4000, 8000, 10000, 12000, 14000, 16000, 18000, 20000 };
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& sc : sectionCases)
        {
            // One section per case and rate, reused across frequencies without reset; only the fit
            // window after the settle time is compared, so the previous tone's tail does not enter
            // it.
            FilterSection s;
            s.design (fs, designOf (sc));
            for (double f : freqs)
            {
                const double expectedDb = toDb (expectedMagnitude (sc, f, fs));
                // A deep stop band is skipped because the float output would be measured near its
                // noise rather than its gain.
                if (expectedDb < -70.0)
                    continue; // below the float noise of the measurement
                MeasureOptions opt;
                opt.numChannels = 2;
                // Both channels carry the same sine, so each channel's gain is checked on its own.
                const auto gains = measureGains (run (s), f, fs, opt);
                // At 96 kHz the 75 Hz fourth-order section's float coefficients (poles very close to
                // z = 1) shift its deep stop band by up to about 0.08 dB.
                const double tolerance = fs > 50000.0 ? 0.1 : 0.03;
                for (double g : gains)
                    EXPECT_NEAR (toDb (g), expectedDb, tolerance) << sc.name << " at " << f << " Hz, fs " << fs;
            }
        }
    }
}

TEST (FilterSection, SlopesPerOctave)
{
    // Two octaves well inside the stop band: 6 dB/octave for order 1, 18 for order 3.
    const double fs = 48000.0;
    FilterSection h1, h3;
    h1.design (fs, { FilterSection::Kind::highPass, 125.0f, 1 });
    h3.design (fs, { FilterSection::Kind::highPass, 80.0f, 3 });
    MeasureOptions opt;
    opt.settleSeconds = 1.0;
    // Gain at 10 Hz minus gain at 5 Hz is one octave of slope. At 5 Hz the 20-period floor makes
    // the settle time and the window 4 s each.
    const double a1 = measureGainDb (run (h1), 10.0, fs, opt) - measureGainDb (run (h1), 5.0, fs, opt);
    const double a3 = measureGainDb (run (h3), 10.0, fs, opt) - measureGainDb (run (h3), 5.0, fs, opt);
    EXPECT_NEAR (a1, 6.0, 0.1);
    EXPECT_NEAR (a3, 18.0, 0.1);
}

TEST (FilterSection, AnalogButterworthAtLowFrequencies)
{
    // Far below the sample rate the warping is negligible: order 3 at 80 Hz is 1/sqrt(1 + (80/f)^6).
    const double fs = 48000.0;
    FilterSection s;
    s.design (fs, { FilterSection::Kind::highPass, 80.0f, 3 });
    for (double f : { 40.0, 80.0, 160.0, 320.0 })
    {
        // At f = 80 this is 1/√2 (-3.01 dB); at f = 40 it is 1/√65, about -18.1 dB.
        const double analog = 1.0 / std::sqrt (1.0 + std::pow (80.0 / f, 6.0));
        EXPECT_NEAR (measureGainDb (run (s), f, fs), toDb (analog), 0.03) << f;
    }
}

TEST (FilterSection, DesignFrequencyTable)
{
    // The cap is 0.45 fs: 16 kHz stays below 19845 Hz at 44.1 kHz, while 32 kHz caps it to 14400
    // Hz and 22050 Hz caps both 12 and 16 kHz to 9922.5 Hz.
    EXPECT_EQ (cappedCutoff (44100.0, 16000.0f), 16000.0f);
    EXPECT_FLOAT_EQ (cappedCutoff (32000.0, 16000.0f), 14400.0f);
    EXPECT_FLOAT_EQ (cappedCutoff (22050.0, 12000.0f), 9922.5f);
    EXPECT_FLOAT_EQ (cappedCutoff (22050.0, 16000.0f), 9922.5f);
    EXPECT_FLOAT_EQ (cappedCutoff (44100.0, 1.0e6f), 19845.0f);

    // A Butterworth section is 3.01 dB down at its design frequency, at any order.
    const double halfPowerDb = toDb (std::sqrt (0.5));
    struct
    {
        double fs;
        float nominal;
        double designHz;
    } cases[] = { { 44100.0, 16000.0f, 16000.0 },
                  { 32000.0, 16000.0f, 14400.0 },
                  { 22050.0, 12000.0f, 9922.5 },
                  { 22050.0, 16000.0f, 9922.5 } };
    for (const auto& c : cases)
    {
        FilterSection s;
        // Third order is used here; the half-power point is expected at the capped frequency, not
        // the nominal one.
        s.design (c.fs, { FilterSection::Kind::lowPass, c.nominal, 3 });
        EXPECT_NEAR (measureGainDb (run (s), c.designHz, c.fs), halfPowerDb, 0.03) << c.fs << " " << c.nominal;
    }
}

// Designs that must be the same filter: sample for sample on the same noise.
TEST (FilterSection, CoincidingDesignsFilterAlike)
{
    const struct
    {
        const char* why;
        double fs;
        FilterSection::Kind kind;
        float cutoffA;
        int orderA;
        float cutoffB;
        int orderB;
    } cases[] = {
        { "12 and 16 kHz both capped at 0.45 fs", 22050.0, FilterSection::Kind::lowPass, 12000.0f, 3, 16000.0f, 3 },
        { "an unused order behaves as four", 48000.0, FilterSection::Kind::highPass, 75.0f, 4, 75.0f, 7 },
    };

    for (const auto& c : cases)
    {
        FilterSection a, b;
        a.design (c.fs, { c.kind, c.cutoffA, c.orderA });
        b.design (c.fs, { c.kind, c.cutoffB, c.orderB });
        juce::AudioBuffer<float> x (1, 512), y (1, 512);
        // Noise is drawn once into x and copied to y, so both sections see identical input.
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 512; ++i)
            x.setSample (0, i, dist (rng));
        y.makeCopyOf (x);
        process (a, x, 1, 512);
        process (b, y, 1, 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (x.getSample (0, i), y.getSample (0, i)) << c.why << ", sample " << i;
    }
}

TEST (FilterSection, MonoBufferUsesOnlyChannelZeroState)
{
    for (int order : { 1, 2, 3, 4 })
    {
        FilterSection s;
        s.design (48000.0, { FilterSection::Kind::highPass, 80.0f, order });

        // Drive channel 0 only, through a one-channel buffer.
        auto loud = makeSine (100.0, 48000.0, 4800, 0.9);
        juce::AudioBuffer<float> mono (1, 4800);
        mono.copyFrom (0, 0, loud.data(), 4800);
        process (s, mono, 1, 4800);

        // Then silence in stereo: channel 0 rings out, channel 1 has never been touched.
        juce::AudioBuffer<float> stereo (2, 256);
        stereo.clear();
        process (s, stereo, 2, 256);
        // Channel 0 rings on from its stored state with no input.
        EXPECT_NE (stereo.getMagnitude (0, 0, 256), 0.0f) << order;
        // Exact zero shows that the mono pass never wrote channel 1's state.
        EXPECT_EQ (stereo.getMagnitude (1, 0, 256), 0.0f) << order;
    }
}

TEST (FilterSection, ResetZeroesState)
{
    for (int order : { 1, 2, 3, 4 })
    {
        FilterSection used, fresh;
        used.design (44100.0, { FilterSection::Kind::lowPass, 8000.0f, order });
        fresh.design (44100.0, { FilterSection::Kind::lowPass, 8000.0f, order });

        juce::AudioBuffer<float> noise (2, 1000);
        // Random noise on both channels fills all of the used section's state before reset.
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1000; ++i)
                noise.setSample (c, i, dist (rng));
        process (used, noise, 2, 1000);
        used.reset();

        juce::AudioBuffer<float> a (2, 64), b (2, 64);
        a.clear();
        // Different impulses per channel, so a leftover from either channel would show in its own
        // output.
        a.setSample (0, 0, 1.0f);
        a.setSample (1, 0, -0.5f);
        b.makeCopyOf (a);
        process (used, a, 2, 64);
        process (fresh, b, 2, 64);
        // After reset, the used section must match a freshly designed one sample for sample.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << order;
    }
}

// The section runs the framework's transposed direct form II itself (per sample, both channels
// at once). Against juce::dsp::IIR::Filter cascades with the same coefficients, run a block at a
// time as the framework does, the output must agree bit for bit: block sizes that do not divide
// the signal, a mono block in between (channel 1 untouched), and quiet passages where the
// framework's end-of-block snap to zero acts.
TEST (FilterSection, MatchesTheFrameworkFilterBitForBit)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    constexpr double fs = 48000.0;

    for (const auto& sc : sectionCases)
    {
        FilterSection section;
        section.design (fs, designOf (sc));

        // The reference cascade, one per channel.
        const bool hp = sc.kind == FilterSection::Kind::highPass;
        const auto first = hp ? Coefficients::makeFirstOrderHighPass (fs, sc.cutoff)
                              : Coefficients::makeFirstOrderLowPass (fs, sc.cutoff);
        // Builds a second-order section with Q q, of the same kind and cutoff as the case.
        const auto second = [&] (float q)
        { return hp ? Coefficients::makeHighPass (fs, sc.cutoff, q) : Coefficients::makeLowPass (fs, sc.cutoff, q); };
        std::vector<Coefficients::Ptr> cascade;
        // Order 2 is one Q 0.7071 section, order 3 a first-order section plus Q 1, and order 4
        // (the default branch) the two fourth-order Butterworth Q values 0.541196 and 1.306563.
        switch (sc.order)
        {
            case 1: cascade = { first }; break;
            case 2: cascade = { second (0.7071f) }; break;
            case 3: cascade = { first, second (1.0f) }; break;
            default: cascade = { second (0.541196f), second (1.306563f) }; break;
        }
        // Each channel gets its own filter objects, because each filter holds its state.
        std::array<std::vector<Filter>, 2> reference;
        for (auto& channel : reference)
            for (const auto& c : cascade)
                channel.emplace_back (c);

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        int block = 0;
        // Sizes that do not divide one another; the fourth block (511) is mono, and channel 1's
        // reference is skipped there too, so both sides keep channel 1 state unchanged.
        for (int size : { 1, 37, 256, 511, 64, 300 })
        {
            const int channels = block++ == 3 ? 1 : 2;
            juce::AudioBuffer<float> ours (channels, size), theirs (channels, size);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    ours.setSample (c, i, size == 300 ? 1.0e-9f * noise (rng) : noise (rng)); // last: near the snap
            theirs.makeCopyOf (ours);

            process (section, ours, channels, size);
            for (int c = 0; c < channels; ++c)
            {
                float* x = theirs.getWritePointer (c);
                // Wraps one channel pointer as a one-channel block, so each channel runs only
                // through its own cascade.
                juce::dsp::AudioBlock<float> one (&x, 1, static_cast<size_t> (size));
                for (auto& f : reference[static_cast<size_t> (c)])
                    f.process (juce::dsp::ProcessContextReplacing<float> (one));
            }

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    ASSERT_EQ (ours.getSample (c, i), theirs.getSample (c, i))
                        << sc.name << ", block of " << size << ", channel " << c << ", sample " << i;
        }
    }
}

TEST (FilterSection, CascadeInOnePassMatchesTheTwoSectionsInTurn)
{
    constexpr double fs = 48000.0;
    // All 81 ordered pairs of cases, including a case followed by itself.
    for (const auto& first : sectionCases)
        for (const auto& second : sectionCases)
        {
            FilterSection a, b, oneA, oneB;
            a.design (fs, designOf (first));
            b.design (fs, designOf (second));
            oneA.design (fs, designOf (first));
            oneB.design (fs, designOf (second));

            std::mt19937 rng (11);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            int block = 0;
            // A block near the snap, then silence: exact zeros only if both sections snapped.
            for (int size : { 1, 37, 300, 64, 256, 511 })
            {
                // The sixth block (511) is mono, leaving channel 1 state alone on both paths.
                const int channels = block++ == 5 ? 1 : 2;
                juce::AudioBuffer<float> turns (channels, size), onePass (channels, size);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < size; ++i)
                        turns.setSample (c, i, size == 300 ? 1.0e-9f * noise (rng) : (size == 64 ? 0.0f : noise (rng)));
                onePass.makeCopyOf (turns);

                process (a, turns, channels, size);
                process (b, turns, channels, size);
                // oneA and oneB are separate sections designed alike, so the one-pass state never
                // mixes with a and b.
                FilterSection::processCascade (oneA, oneB, ChannelPair::of (onePass, channels, size));

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < size; ++i)
                        ASSERT_EQ (onePass.getSample (c, i), turns.getSample (c, i))
                            << first.name << " then " << second.name << ", block of " << size << ", channel " << c
                            << ", sample " << i;
            }
        }
}
