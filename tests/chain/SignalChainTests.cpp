#include "ChainFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <random>

using namespace veranto;

using namespace chain_test;

namespace
{
std::vector<float> noise (int length, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = d (rng);
    return x;
}

// A musical test signal: a few partials plus a little noise.
std::vector<float> programme (int length, double rate)
{
    auto x = noise (length, 0.02f, 99);
    for (double f : { 110.0, 400.0, 1300.0, 3100.0 })
    {
        const auto s = makeSine (f, rate, length, 0.08f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }
    return x;
}

// Gain in dB that one tone setting adds at one frequency: the same small sine through a chain
// at defaults and through one with the setting, settled, compared at the fundamental.
double toneGainDb (double rate, int block, const char* id, float value, double frequency, int channels = 2)
{
    const int length = (int) (0.6 * rate);
    const auto in = makeSine (frequency, rate, length, 0.002f);
    VerantoAudioProcessor flat, toned;
    prepare (flat, rate, block, channels);
    prepare (toned, rate, block, channels);
    setParam (toned, id, value);
    toned.reset();
    const auto half = (size_t) (length / 2);
    const double a = amplitudeAt (run (flat, in, block, channels), frequency, rate, half, half);
    const double b = amplitudeAt (run (toned, in, block, channels), frequency, rate, half, half);
    return toDb (b / a);
}

int expectedLatency()
{
    using OS = juce::dsp::Oversampling<float>;
    OS saturation (2, 2, OS::filterHalfBandPolyphaseIIR, true, false);
    OS compressor (2, 1, OS::filterHalfBandPolyphaseIIR, true, false);
    return (int) std::nearbyint (saturation.getLatencyInSamples() + compressor.getLatencyInSamples());
}
} // namespace

TEST (SignalChain, ChunksItCannotHandlePassUntouched)
{
    VerantoAudioProcessor p;
    prepare (p, 48000.0, 256);
    run (p, makeSine (1000.0, 48000.0, 4800, 0.5f), 256);
    const float inLevel = p.getInputMeter().getLevelDb();
    const float outLevel = p.getOutputMeter().getLevelDb();

    juce::AudioBuffer<float> three (3, 128);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 128; ++i)
            three.setSample (ch, i, 0.1f * (float) (ch + 1) * (float) std::sin (0.1 * i));
    juce::AudioBuffer<float> copy (three);
    juce::MidiBuffer midi;
    p.processBlock (three, midi);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (three.getSample (ch, i), copy.getSample (ch, i));

    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);

    EXPECT_EQ (p.getInputMeter().getLevelDb(), inLevel);
    EXPECT_EQ (p.getOutputMeter().getLevelDb(), outLevel);
}

TEST (SignalChain, DefaultSmallSignalGainIsTheProductOfTheStages)
{
    constexpr double rate = 48000.0, f = 1000.0;
    VerantoAudioProcessor p;
    prepare (p, rate, 512);
    const auto in = makeSine (f, rate, (int) rate, 0.001f);
    const auto out = run (p, in, 512);

    // Saturation: slope 1 on the positive half and 1.3 on the negative half, so the fundamental
    // of a small sine gets (1 + 1.3) / 2. Compressor at 0: 0.95 make-up times 1.05 limiter slope.
    const double saturation = 1.15;
    const double compressor = 0.95 * 1.05;
    const double pole = 1.0 - 2.0 * pi * 5.0 / rate;
    const auto z1 = std::polar (1.0, -2.0 * pi * f / rate);
    const double dcBlocker = std::abs ((1.0 - z1) / (1.0 - pole * z1));
    const double expected = saturation * compressor * dcBlocker * butterworthHighPass (f, 50.0, rate, 3)
                            * butterworthLowPass (f, 16000.0, rate, 3);

    const double measured = amplitudeAt (out, f, rate, 24000, 24000) / 0.001;
    EXPECT_NEAR (toDb (measured), toDb (expected), 0.01);

    // So the defaults are not the identity.
    EXPECT_GT (std::abs (toDb (measured)), 1.0);
}

// Each HPF and LPF choice, chosen by the host, does what its text says through the whole chain:
// the small-signal gain is the product of the stages, with the filters' responses read from the
// choices' texts alone (Butterworth, corner and order as named).
TEST (SignalChain, FilterChoicesMatchTheirTexts)
{
    constexpr double amplitude = 0.001;
    constexpr double saturation = 1.15, compressor = 0.95 * 1.05; // as in the default gain above

    struct Setting
    {
        int highPass, lowPass;
    };
    const Setting settings[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 2, 0 }, { 2, 1 } };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& setting : settings)
        {
            VerantoAudioProcessor p;
            prepare (p, rate, 512);
            setParam (p, "HPF_STATE", (float) setting.highPass);
            setParam (p, "LPF_STATE", (float) setting.lowPass);
            p.reset();
            const auto hpf = p.apvts.getParameter ("HPF_STATE")->getCurrentValueAsText().toStdString();
            const auto lpf = p.apvts.getParameter ("LPF_STATE")->getCurrentValueAsText().toStdString();
            const double hpCorner = readFilterLabel (hpf).cornerHz, lpCorner = readFilterLabel (lpf).cornerHz;

            for (double f : { hpCorner / 2, hpCorner, hpCorner * 2, lpCorner / 2, lpCorner, lpCorner * 1.25 })
            {
                if (f > 0.4 * rate)
                    continue;
                const auto in = makeSine (f, rate, (int) (0.5 * rate), amplitude);
                const auto out = run (p, in, 512);
                const double pole = 1.0 - 2.0 * pi * 5.0 / rate;
                const auto z1 = std::polar (1.0, -2.0 * pi * f / rate);
                const double dcBlocker = std::abs ((1.0 - z1) / (1.0 - pole * z1));
                const double expected = saturation * compressor * dcBlocker * highPassOfLabel (hpf, f, rate)
                                        * lowPassOfLabel (lpf, f, rate);
                const size_t half = in.size() / 2;
                const double measured = amplitudeAt (out, f, rate, half, half) / amplitude;
                EXPECT_NEAR (toDb (measured), toDb (expected), 0.05)
                    << hpf << " and " << lpf << " at " << f << " Hz, " << rate << " Hz";
            }
        }
}

TEST (SignalChain, LatencyIsTheRoundedSumAndNeverMoves)
{
    for (int channels : { 1, 2 })
    {
        VerantoAudioProcessor p;
        prepare (p, 0.0, 128, channels); // rate 0 behaves as 44100
        EXPECT_EQ (p.getCurrentSampleRate(), 44100.0);
        const int latency = p.getLatencySamples();
        EXPECT_EQ (latency, expectedLatency());

        const std::pair<const char*, float> changes[] = {
            { "INPUT_SOURCE", 2 }, { "HPF_STATE", 0 }, { "LPF_STATE", 0 }, { "COMPRESOR", 1 },
            { "COMP_ROUTING", 0 }, { "MADERA", 12 },   { "BYPASS", 1 },    { "IN_GAIN", 24 },
        };
        for (const auto& [id, v] : changes)
        {
            setParam (p, id, v);
            run (p, makeSine (300.0, 44100.0, 2048, 0.3f), 128, channels);
            EXPECT_EQ (p.getLatencySamples(), latency) << id;
        }
        p.prepareToPlay (96000.0, 1024);
        EXPECT_EQ (p.getLatencySamples(), latency);
    }
}

TEST (SignalChain, InputGainRampsOverTwentyMilliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 48; // one period of the 1 kHz tone
    VerantoAudioProcessor p;
    prepare (p, rate, block);
    // A quiet tone keeps the saturation in its linear range, so the output follows the gain.
    const auto in = makeSine (1000.0, rate, 9600, 0.0005f);
    run (p, in, block);

    setParam (p, "IN_GAIN", 24.0f);
    const auto out = run (p, in, block);

    // Fundamental per block (the DC blocker's settling does not count), normalised to the end.
    auto level = [&] (int b) { return amplitudeAt (out, 1000.0, rate, (size_t) (b * block), (size_t) block); };
    const double settled = level (150);
    // 20 ms = 960 samples = 20 blocks: rising all the way, then flat.
    for (int b = 1; b < 20; ++b)
        EXPECT_GT (level (b), level (b - 1) * 1.02) << "block " << b;
    EXPECT_LT (level (10), 0.7 * settled);
    for (int b = 22; b < 40; ++b)
        EXPECT_NEAR (level (b), settled, 0.01 * settled) << "block " << b;

    // Within the first block the gain moves sample by sample: no step at its start.
    float firstHalf = 0.0f, secondHalf = 0.0f;
    for (int i = 0; i < block / 2; ++i)
        firstHalf = std::max (firstHalf, std::abs (out[(size_t) i]));
    for (int i = block / 2; i < block; ++i)
        secondHalf = std::max (secondHalf, std::abs (out[(size_t) i]));
    EXPECT_GT (secondHalf, firstHalf);
}

TEST (SignalChain, BypassFadesToTheDelayedInputAndReturnsFromClearedState)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    constexpr int fadeSamples = 720; // 15 ms
    const auto in = programme (57600, rate);

    VerantoAudioProcessor p;
    prepare (p, rate, block);
    setParam (p, "COMPRESOR", 0.8f);
    setParam (p, "INPUT_SOURCE", 1.0f);
    setParam (p, "MADERA", 6.0f);
    const int latency = p.getLatencySamples();
    ASSERT_GT (latency, 0);

    const std::vector<float> warmUp (in.begin(), in.begin() + 9600);
    run (p, warmUp, block);
    EXPECT_LT (p.getGainReductionDb(), -0.5f);

    // Switch on at sample 9600.
    setParam (p, "BYPASS", 1.0f);
    const std::vector<float> during (in.begin() + 9600, in.begin() + 38400);
    const auto out = run (p, during, block);

    EXPECT_NE (out[0], in[9600 - (size_t) latency]);
    // The fade ends inside the chunk at 704..767 (equal to the dry signal up to rounding);
    // from the next chunk on the output is the delayed input, bit for bit.
    for (size_t j = fadeSamples; j < 768; ++j)
        ASSERT_NEAR (out[j], in[9600 + j - (size_t) latency], 1e-6f) << "sample " << j;
    for (size_t j = 768; j < during.size(); ++j)
        ASSERT_EQ (out[j], in[9600 + j - (size_t) latency]) << "sample " << j;
    EXPECT_EQ (p.getGainReductionDb(), 0.0f);
    // Both meters are fed the bypassed output; their ballistics forget the processed past.
    EXPECT_NEAR (p.getInputMeter().getLevelDb(), p.getOutputMeter().getLevelDb(), 0.01f);
    EXPECT_GT (p.getOutputMeter().getLevelDb(), -40.0f);

    // Switch off at sample 38400: a fresh processor fed from there must match once the fade is over.
    setParam (p, "BYPASS", 0.0f);
    const std::vector<float> after (in.begin() + 38400, in.end());
    const auto resumed = run (p, after, block);

    VerantoAudioProcessor fresh;
    prepare (fresh, rate, block);
    setParam (fresh, "COMPRESOR", 0.8f);
    setParam (fresh, "INPUT_SOURCE", 1.0f);
    setParam (fresh, "MADERA", 6.0f);
    fresh.reset();
    const auto reference = run (fresh, after, block);

    for (size_t j = fadeSamples; j < after.size(); ++j)
        ASSERT_EQ (resumed[j], reference[j]) << "sample " << j;
}

TEST (SignalChain, NonFiniteInputMutesTheChunkAndResets)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    const auto clean = programme (24000, rate);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        VerantoAudioProcessor p;
        prepare (p, rate, block);
        setParam (p, "CUERPO", 6.0f);
        run (p, clean, block);

        auto faulty = std::vector<float> (clean.begin(), clean.begin() + block);
        faulty[17] = bad;
        const auto muted = run (p, faulty, block);
        for (float v : muted)
            ASSERT_EQ (v, 0.0f);
        EXPECT_FALSE (std::isnan (p.getOutputMeter().getLevelDb()));

        // Afterwards the chain behaves exactly like a freshly reset one.
        const auto after = run (p, clean, block);
        VerantoAudioProcessor fresh;
        prepare (fresh, rate, block);
        setParam (fresh, "CUERPO", 6.0f);
        fresh.reset();
        const auto reference = run (fresh, clean, block);
        for (size_t j = 0; j < after.size(); ++j)
            ASSERT_EQ (after[j], reference[j]) << "sample " << j;
    }
}

// The safety mute's other trigger: finite output whose RMS over a chunk passes 10,000 on any
// channel. Only the bypassed path can carry such a level (the engaged chain ends in the
// compressor's limiter), so the bypassed processor is fed a square wave whose RMS is its level,
// 1 % under and 1 % over the threshold.
TEST (SignalChain, RunawayFiniteOutputMutesTheChunkAndRestarts)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    constexpr double runawayRms = 10000.0;
    const auto clean = programme (4800, rate);

    const auto bypassed = []
    {
        auto p = std::make_unique<VerantoAudioProcessor>();
        prepare (*p, rate, block);
        setParam (*p, "BYPASS", 1.0f);
        p->reset();
        return p;
    };

    for (const bool over : { false, true })
    {
        SCOPED_TRACE (over ? "1 % over" : "1 % under");
        auto p = bypassed();
        const auto latency = (size_t) p->getLatencySamples();
        run (*p, clean, block);

        // Two chunks of the square: the second holds nothing else.
        const float level = (float) (runawayRms * (over ? 1.01 : 0.99));
        std::vector<float> loud (2 * block);
        for (size_t i = 0; i < loud.size(); ++i)
            loud[i] = i % 2 == 0 ? level : -level;
        const auto out = run (*p, loud, block);
        for (size_t j = block; j < loud.size(); ++j)
            ASSERT_EQ (out[j], over ? 0.0f : loud[j - latency]) << "sample " << j;

        // Muted, the processor starts again as a freshly reset one, with nothing of the loud
        // chunk left in its delay line; not muted, the delayed input simply goes on.
        const auto after = run (*p, clean, block);
        const auto reference = over ? run (*bypassed(), clean, block) : std::vector<float>();
        for (size_t j = 0; j < after.size(); ++j)
        {
            const float expected = over          ? reference[j]
                                   : j < latency ? loud[loud.size() - latency + j]
                                                 : clean[j - latency];
            ASSERT_EQ (after[j], expected) << "sample " << j;
        }
    }
}

TEST (SignalChain, HugeInputStaysFiniteAndBounded)
{
    constexpr double rate = 44100.0;
    VerantoAudioProcessor p;
    prepare (p, rate, 256);
    auto x = programme (44100, rate);
    for (size_t i = 1000; i < 1100; ++i)
        x[i] = (i % 2 == 0) ? 1.0e30f : -1.0e30f;
    const auto out = run (p, x, 256);
    for (float v : out)
    {
        ASSERT_TRUE (std::isfinite (v));
        // Default settings end in the compressor's soft limiter (at most 1.05), then 0 dB out gain;
        // the 2x down-sampling filter may overshoot a little.
        ASSERT_LT (std::abs (v), 1.3f);
    }
}

// Each tone stage against its analytic response (the bells and companion bells of the
// state-variable design, the cookbook shelf); at 16 kHz the 8.8 kHz companion band and the 9 kHz
// shelf are designed at 7200 Hz (0.45 x the rate).
TEST (SignalChain, ToneStagesMatchTheirAnalyticResponses)
{
    struct Case
    {
        double rate;
        const char* id;
        float value;
        double frequency;
        double expectedDb;
    };
    auto db = [] (double m) { return toDb (m); };
    constexpr double fs = 48000.0, low = 16000.0;
    const Case cases[] = {
        { fs, "CUERPO", 12, 120, 12.0 },
        { fs, "CUERPO", -12, 60, db (svfMagnitude (60, 120, fs, 0.92, -12)) },
        { fs, "CUERPO", 12, 1000, db (svfMagnitude (1000, 120, fs, 0.92, 12)) },
        { fs, "MADERA", -12, 400, -12.0 },
        { fs, "MADERA", -12, 150, db (svfMagnitude (150, 400, fs, 0.92, -12)) },
        { fs, "MADERA", -12, 990, db (svfMagnitude (990, 400, fs, 0.92, -12)) },
        { fs, "FOCO", 12, 4000,
          db (svfMagnitude (4000, 4000, fs, 1.41, 12) * svfMagnitude (4000, 8800, fs, 0.44, -3)) },
        { fs, "FOCO", 12, 8800,
          db (svfMagnitude (8800, 4000, fs, 1.41, 12) * svfMagnitude (8800, 8800, fs, 0.44, -3)) },
        { fs, "FOCO", -12, 4000, -12.0 },
        { fs, "FOCO", -12, 8800, db (svfMagnitude (8800, 4000, fs, 1.41, -12)) },
        { fs, "BRILLO", 15, 15000,
          db (highShelfMagnitude (15000, 9000, fs, 0.5, 15) * svfMagnitude (15000, 6600, fs, 0.92, -3)) },
        { fs, "BRILLO", 15, 6600,
          db (highShelfMagnitude (6600, 9000, fs, 0.5, 15) * svfMagnitude (6600, 6600, fs, 0.92, -3)) },
        { fs, "BRILLO", -15, 15000, db (highShelfMagnitude (15000, 9000, fs, 0.5, -15)) },
        { fs, "BRILLO", -15, 6600, db (highShelfMagnitude (6600, 9000, fs, 0.5, -15)) },
        { low, "FOCO", 12, 7200, db (svfMagnitude (7200, 4000, low, 1.41, 12)) - 3.0 },
        { low, "BRILLO", 15, 5000,
          db (highShelfMagnitude (5000, 7200, low, 0.5, 15) * svfMagnitude (5000, 6600, low, 0.92, -3)) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (toneGainDb (c.rate, c.rate > low ? 512 : 256, c.id, c.value, c.frequency), c.expectedDb, 0.05)
            << c.id << " " << c.value << " at " << c.frequency << " Hz, " << c.rate << " Hz";
}

TEST (SignalChain, MaderaBoostIsHeldBackUntilTheBandAverageSettles)
{
    constexpr double rate = 44100.0;
    const auto in = makeSine (400.0, rate, (int) (24 * rate), 0.01f);
    VerantoAudioProcessor flat, boosted;
    prepare (flat, rate, 441);
    prepare (boosted, rate, 441);
    setParam (boosted, "MADERA", 12.0f);
    boosted.reset();
    const auto a = run (flat, in, 441);
    const auto b = run (boosted, in, 441);

    auto gainDbAt = [&] (double seconds)
    {
        const auto start = (size_t) (seconds * rate);
        return toDb (amplitudeAt (b, 400.0, rate, start, 4410) / amplitudeAt (a, 400.0, rate, start, 4410));
    };
    // Fully released: the +12 dB bell with its two companion cuts (-3.5 dB at 150 and 990 Hz).
    const double fullBoostDb = toDb (svfMagnitude (400, 400, rate, 0.92, 12) * svfMagnitude (400, 150, rate, 0.92, -3.5)
                                     * svfMagnitude (400, 990, rate, 0.92, -3.5));
    EXPECT_LT (gainDbAt (0.5), 1.0); // held back almost completely at first
    EXPECT_NEAR (gainDbAt (23.0), fullBoostDb, 0.3); // the 4 s average has caught up
    EXPECT_GT (gainDbAt (23.0), gainDbAt (8.0));
}

TEST (SignalChain, MonoProcessesTheSingleChannel)
{
    EXPECT_NEAR (toneGainDb (48000.0, 300, "FOCO", -12.0f, 4000.0, 1), -12.0, 0.05);
}

// The host's bypass takes the plug-in out of the signal path: the delayed input, like BYPASS,
// but the panel's meters go dark instead of showing it.
TEST (SignalChain, HostBypassPassesTheDelayedInputWithMetersDark)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    const auto in = programme (19200, rate);

    VerantoAudioProcessor p;
    prepare (p, rate, block);
    setParam (p, "COMPRESOR", 0.8f);
    const int latency = p.getLatencySamples();
    run (p, std::vector<float> (in.begin(), in.begin() + 9600), block);
    ASSERT_GT (p.getOutputMeter().getLevelDb(), -40.0f);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t pos = 9600; pos < in.size(); pos += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in.data() + pos, block);
        p.processBlockBypassed (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }

    for (size_t j = 768; j < out.size(); ++j) // after the 15 ms fade
        ASSERT_EQ (out[j], in[9600 + j - (size_t) latency]) << "sample " << j;
    EXPECT_EQ (p.getInputMeter().getLevelDb(), -100.0f);
    EXPECT_EQ (p.getOutputMeter().getLevelDb(), -100.0f);
    EXPECT_EQ (p.getGainReductionDb(), 0.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("BYPASS")->load(), 0.0f);
}
