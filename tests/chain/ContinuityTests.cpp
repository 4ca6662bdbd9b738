// What a musician hears when something changes: a glitch on the input must not leave a dynamic
// band dead, the compressor's routing must crossfade, and the 20 ms ramps must last 20 ms
// whatever the host's block size.

#include "ChainFixture.h"

#include <cfloat>
#include <random>

using namespace veranto;

using namespace chain_test;

namespace
{
// Sets a parameter by its choice label (for the selectors) through the parameter's own text.
void setChoice (VerantoAudioProcessor& p, const char* id, const char* label)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->getValueForText (label));
}

// The level at one frequency, in dB, over whole periods (at least 1 ms) centred on a sample:
// the other partials the chain adds do not leak in.
double levelDbAround (const std::vector<float>& y, double frequency, double rate, size_t centre)
{
    const double period = rate / frequency;
    const double periods = std::max (1.0, std::ceil (0.001 * frequency));
    const auto length = (size_t) std::ceil (periods * period) + 1;
    return toDb (amplitudeAt (y, frequency, rate, centre - length / 2, length));
}

// Runs input through p in host blocks of `block`; at sample `at` (a block boundary) calls change.
template <typename Change>
std::vector<float> runWithChange (VerantoAudioProcessor& p, const std::vector<float>& input, int block, size_t at,
                                  Change&& change)
{
    const std::vector<float> head (input.begin(), input.begin() + (long) at);
    const std::vector<float> tail (input.begin() + (long) at, input.end());
    auto out = run (p, head, block);
    change();
    const auto rest = run (p, tail, block);
    out.insert (out.end(), rest.begin(), rest.end());
    return out;
}
} // namespace

//==============================================================================
// One absurd sample (a broken interface, a corrupt file) on a line voicing, then, seconds
// later, a loud burst in the voicing's dynamic band at 3121 Hz: the band must cut it as it would
// have without the glitch, not be left dead until the plug-in is reset.
TEST (Continuity, DynamicBandSurvivesAGlitch)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr double bandHz = 3121.0;
    constexpr double quietBand = 0.02, burstBand = quietBand * 7.943282347; // +18 dB
    const auto at = [] (double seconds) { return (size_t) (seconds * rate); };
    // The band's long-term average (a 4 s time constant) has settled on the programme before the
    // glitch, so that the partial is hardly cut before the burst.
    const size_t glitchAt = at (10.0), burstAt = at (16.0), end = at (16.4);

    // Steady programme: two low partials, the band's own partial and a little noise; then the
    // band's partial 18 dB louder.
    std::vector<float> clean (end);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.005f, 0.005f);
    for (size_t n = 0; n < end; ++n)
    {
        const double t = (double) n / rate;
        const double band = n >= burstAt ? burstBand : quietBand;
        clean[n] = (float) (0.05 * std::sin (2.0 * pi * 220.0 * t) + 0.03 * std::sin (2.0 * pi * 660.0 * t)
                            + band * std::sin (2.0 * pi * bandHz * t))
                   + noise (rng);
    }

    // The band's gain, in dB, for the quiet partial just before the burst and for the burst's
    // last 100 ms, once the band has had time to cut.
    const auto bandGains = [&] (const std::vector<float>& out)
    {
        const double before = toDb (amplitudeAt (out, bandHz, rate, burstAt - at (0.2), at (0.1)) / quietBand);
        const double during = toDb (amplitudeAt (out, bandHz, rate, end - at (0.1), at (0.1)) / burstBand);
        return std::pair { before, during };
    };

    struct Case
    {
        const char* voicing;
        float glitch;
    };
    const Case cases[] = { { "LINE 1", 1.0e19f }, { "LINE 1", 1.0e30f }, { "LINE 1", FLT_MAX },
                           { "LINE 2", 1.0e19f }, { "LINE 2", 1.0e30f }, { "LINE 2", FLT_MAX } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.voicing) + ", glitch " + std::to_string (c.glitch));
        const auto render = [&] (bool withGlitch)
        {
            auto input = clean;
            if (withGlitch)
                input[glitchAt] = c.glitch;
            VerantoAudioProcessor p;
            prepare (p, rate, block);
            setChoice (p, "INPUT_SOURCE", c.voicing);
            p.reset();
            return run (p, input, block);
        };

        const auto [quietClean, burstClean] = bandGains (render (false));
        const auto burstGlitched = bandGains (render (true)).second;

        // The band is alive: the burst, 18 dB above the band's long-term level, is cut by
        // several dB more than the quiet partial (up to 6 dB by design); and the glitch six
        // seconds before changes nothing of that. (FLT_MAX overflows the filters before the
        // band: the safety mute then starts the chain afresh, which loses nothing either.)
        EXPECT_LT (burstClean, quietClean - 3.0);
        EXPECT_NEAR (burstGlitched, burstClean, 0.5);
    }
}

//==============================================================================
struct RoutingCase
{
    const char* from;
    const char* to;
    float compresor;
};

const RoutingCase routingCases[] = {
    { "Post", "Pre", 0.0f }, { "Post", "Pre", 0.5f }, { "Post", "Pre", 1.0f },
    { "Pre", "Post", 0.0f }, { "Pre", "Post", 0.5f }, { "Pre", "Post", 1.0f },
};

// FOCO +12 makes the two routings differ by several dB once the compressor works.
std::unique_ptr<VerantoAudioProcessor> routedChain (double rate, int block, float compresor, const char* routing)
{
    auto p = std::make_unique<VerantoAudioProcessor>();
    prepare (*p, rate, block);
    setParam (*p, "FOCO", 12.0f);
    setParam (*p, "COMPRESOR", compresor);
    setChoice (*p, "COMP_ROUTING", routing);
    p->reset();
    return p;
}

// A routing that starts after silence: the incoming routing then starts from the same (cleared)
// state as a chain that has had that routing all along, so the switch must be exactly the 10 ms
// linear crossfade of the two routings' outputs.
TEST (Continuity, RoutingSwitchIsATenMillisecondCrossfade)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const size_t switchAt = 48000; // a block boundary, after one second of silence
    const int fade = 480; // 10 ms

    std::vector<float> input (switchAt + 4800, 0.0f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (size_t n = switchAt; n < input.size(); ++n)
        input[n] = 0.3f * (float) std::sin (2.0 * pi * 4000.0 * (double) n / rate) + noise (rng);

    for (const auto& c : routingCases)
    {
        SCOPED_TRACE (std::string (c.from) + " to " + c.to + ", COMPRESOR " + std::to_string (c.compresor));
        const auto chainWith = [&] (const char* routing) { return routedChain (rate, block, c.compresor, routing); };

        auto oldRouting = chainWith (c.from);
        auto newRouting = chainWith (c.to);
        auto switching = chainWith (c.from);
        const auto a = run (*oldRouting, input, block);
        const auto b = run (*newRouting, input, block);
        const auto x =
            runWithChange (*switching, input, block, switchAt, [&] { setChoice (*switching, "COMP_ROUTING", c.to); });

        for (size_t n = 0; n < switchAt; ++n)
            ASSERT_EQ (x[n], 0.0f) << "sample " << n;
        for (size_t n = switchAt; n < x.size(); ++n)
        {
            const double w = std::min (1.0, (double) (n - switchAt + 1) / fade);
            ASSERT_NEAR (x[n], a[n] + (b[n] - a[n]) * w, 1.0e-6) << "sample " << n - switchAt << " of the fade";
        }
    }
}

// Mid-programme, where the routings' outputs differ by several dB: the level moves over the
// fade's 10 ms, not within a few samples.
TEST (Continuity, RoutingSwitchMidProgrammeDoesNotStep)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    const size_t switchAt = 24064; // a block boundary, half a second in
    const size_t window = 48; // 1 ms: four periods of the tone
    const auto input = makeSine (4000.0, rate, (int) switchAt + 2400, 0.25);

    for (const auto& c : routingCases)
    {
        SCOPED_TRACE (std::string (c.from) + " to " + c.to + ", COMPRESOR " + std::to_string (c.compresor));
        const auto chainWith = [&] (const char* routing) { return routedChain (rate, block, c.compresor, routing); };
        const auto levelDb = [&] (const std::vector<float>& y, size_t start)
        { return toDb (amplitudeAt (y, 4000.0, rate, start, window)); };

        auto steadyOld = chainWith (c.from);
        auto steadyNew = chainWith (c.to);
        auto switching = chainWith (c.from);
        const double oldDb = levelDb (run (*steadyOld, input, block), switchAt);
        const double newDb = levelDb (run (*steadyNew, input, block), switchAt + 1200);
        const auto x =
            runWithChange (*switching, input, block, switchAt, [&] { setChoice (*switching, "COMP_ROUTING", c.to); });
        const double stepDb = newDb - oldDb;
        ASSERT_GT (std::abs (stepDb), 1.0) << "the routings should sound different here";

        // Ten windows of 1 ms each move the level about a tenth of the way (plus a little slack
        // for the routings' differing phases), where a switch without a fade jumps at once; then
        // the new routing's compressor recovers from the old one's gain reduction at its own
        // release, without a step either.
        EXPECT_NEAR (levelDb (x, switchAt - window), oldDb, 0.05);
        double previous = oldDb;
        for (size_t k = 0; k < 30; ++k)
        {
            const double now = levelDb (x, switchAt + k * window);
            EXPECT_LT (std::abs (now - previous), 0.25 * std::abs (stepDb) + 0.1) << "window " << k;
            previous = now;
        }
    }
}

//==============================================================================
// Each continuous setting moved at a block boundary: the level at the setting's own frequency
// (a bell's centre, where its phase does not move) falls linearly in dB over 20 ms, so it is
// 90 % of the way after 18 ms, however large the host's blocks and at any rate.
TEST (Continuity, RampsLastTwentyMillisecondsAtEveryBlockSize)
{
    struct Ramp
    {
        const char* id;
        float to;
        double frequency;
    };
    const Ramp ramps[] = {
        { "IN_GAIN", -12.0f, 1000.0 }, { "OUT_GAIN", -12.0f, 1000.0 }, { "CUERPO", -12.0f, 120.0 },
        { "MADERA", -12.0f, 400.0 },   { "FOCO", -12.0f, 4000.0 },     { "BRILLO", -15.0f, 14000.0 }
    };
    const double rates[] = { 44100.0, 96000.0, 192000.0 };
    const int blocks[] = { 1, 64, 512, 4096, 8192 };
    const size_t changeAt = 4 * 8192; // a boundary of every block size

    for (const double rate : rates)
        for (const auto& ramp : ramps)
        {
            const auto input = makeSine (ramp.frequency, rate, (int) (changeAt + (size_t) (0.08 * rate)), 0.01);
            const double pieceMs = std::floor (0.001 * rate) / rate * 1000.0;
            for (const int block : blocks)
            {
                SCOPED_TRACE (std::string (ramp.id) + " at " + std::to_string ((int) rate) + " Hz, block "
                              + std::to_string (block));
                VerantoAudioProcessor p;
                prepare (p, rate, block);
                const auto out = runWithChange (p, input, block, changeAt, [&] { setParam (p, ramp.id, ramp.to); });
                const auto ms = [&] (double t) { return (size_t) ((long) changeAt + std::lround (t * 0.001 * rate)); };
                const auto levelAt = [&] (double t) { return levelDbAround (out, ramp.frequency, rate, ms (t)); };
                const double startDb = levelAt (-10.0), endDb = levelAt (50.0);
                ASSERT_LT (endDb, startDb - 10.0);

                // The first moment, to a twentieth of a millisecond, at which the level has gone
                // 90 % of the way.
                const double ninetyPercentDb = startDb + 0.9 * (endDb - startDb);
                double crossingMs = 0.0;
                while (crossingMs < 40.0 && levelAt (crossingMs) > ninetyPercentDb)
                    crossingMs += 0.05;
                // 18 ms on the ramp, to within one of the chain's pieces, plus the bands' own
                // short settling.
                EXPECT_GT (crossingMs, 18.0 - pieceMs - 0.2);
                EXPECT_LT (crossingMs, 18.0 + pieceMs + 1.5);
            }
        }
}
