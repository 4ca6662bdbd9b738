// Long runs of random automation and hostile input. VERANTO_STRESS_SECONDS sets the total amount
// of audio (default 600 s, spread evenly over five sample rates, mono and stereo).
#include "OutputBound.h"

#include "chain/ChainFixture.h"
#include "common/ExactlyEqual.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <random>

using namespace veranto;

namespace
{
// Five rates; streamConfigs pairs each one with mono and with stereo, so ten streams share the
// total stress time, and each stream's third session runs at the rate two places further on in
// this list.
constexpr double rates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
// Both the largest host block segment() draws and the size the StressRun buffer is allocated at,
// so later setSize calls with avoidReallocating never have to grow it.
constexpr int maxHostBlock = 8192;
// check() asserts that each channel's RMS over a block stays at or below this, whatever the input
// was.
constexpr double runawayRms = 10000.0; // the safety mute's threshold

// std::atof returns 0 for text it cannot read, so an unreadable, zero or negative setting falls
// back to the 600 s default, as does an unset one.
double totalStressSeconds()
{
    if (const char* text = std::getenv ("VERANTO_STRESS_SECONDS"))
    {
        const double seconds = std::atof (text);
        if (seconds > 0.0)
            return seconds;
    }
    return 600.0;
}

// A function-local static, so the oversampler impulse runs behind DesignBound happen once per
// process and every test reads the same numbers.
const stress_test::DesignBound& designBound()
{
    static const stress_test::DesignBound bound;
    return bound;
}

// Memoises stress_test::toneStagesGain per rate, because each call runs 64 six-bell cascades and
// 122 shelf runs of a quarter second each; rates come from exact constants, so the double keys
// match.
double toneStagesGain (double rate)
{
    static std::map<double, double> cache;
    auto it = cache.find (rate);
    if (it == cache.end())
        it = cache.emplace (rate, stress_test::toneStagesGain (rate)).first;
    return it->second;
}

// Decibels to linear gain, e.g. +24 dB gives about 15.85, the largest output gain the bounds
// multiply by.
float gainOfDb (double dB) { return (float) std::pow (10.0, dB / 20.0); }

// Only subnormals count; zero is FP_ZERO, so silent output is never flagged.
bool isDenormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }

//==============================================================================
// Input material, one segment at a time.
enum class Kind
{
    programme, // three sines and noise, -60 to 0 dBFS
    square, // full scale
    silence,
    denormals, // subnormal values only
    huge, // 1e30 or the largest float, alternating sign
    nonFinite // programme with a few NaN or infinite samples
};

// Only these kinds advance liveRun, and only they can end a pending recovery in check().
bool isLive (Kind k) { return k == Kind::programme || k == Kind::square; }
// Either kind marks a recovery as pending in check(), as does any input sample that is non-finite
// or at least 1e29 in magnitude.
bool isFault (Kind k) { return k == Kind::huge || k == Kind::nonFinite; }

// Deterministic per seed: begin() draws every parameter of a segment, and fill() continues that
// segment across host blocks, with position counting samples from the segment's start.
class Generator
{
public:
    Generator (std::uint32_t seed, double sampleRate)
        : rng (seed)
        , rate (sampleRate)
    {
    }

    // Draws amplitude, oscillators, square rate and huge value for every kind, so the random
    // sequence moves on the same way whatever kind comes; only non-finite segments take extra
    // draws for their bad samples.
    void begin (Kind newKind, int length)
    {
        kind = newKind;
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        const auto logUniform = [&] (double lo, double hi) { return lo * std::pow (hi / lo, unit (rng)); };

        // Log-uniform from 1e-3 to 1: a draw of 0.5 gives 1e-3 × 1000^0.5 ≈ 0.0316, about -30
        // dBFS, the middle of the -60 to 0 dBFS range.
        amplitude = (float) logUniform (1.0e-3, 1.0);
        for (auto& osc : oscillators)
        {
            // Angular step per sample for a log-uniform frequency between 30 Hz and 0.45 × rate,
            // e.g. 30 Hz to 3600 Hz at 8 kHz.
            const double w = 2.0 * chain_test::pi * logUniform (30.0, 0.45 * rate) / rate;
            // Each oscillator is a unit phasor starting at (1, 0) and rotated by w each sample, so
            // its imaginary part traces sin(n w).
            osc = { std::cos (w), std::sin (w), 1.0, 0.0 };
        }
        // Cycles per sample for a square from 20 Hz up to half the rate; at the top the step is
        // 0.5 and the square flips on every sample.
        squareStep = logUniform (20.0, rate / 2.0) / rate;
        // Half of the huge segments use 1e30 and the other half the largest float, whose doubling
        // inside a filter overflows to infinity.
        hugeValue = unit (rng) < 0.5 ? 1.0e30f : std::numeric_limits<float>::max();

        badSamples.clear();
        if (kind == Kind::nonFinite)
        {
            const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };
            // Positions cover the whole segment; one to three bad samples, each on a random
            // channel with NaN, +inf or -inf. Entries may share a position, in which case fill()
            // lets the later one win.
            std::uniform_int_distribution<int> where (0, length - 1), count (1, 3), which (0, 2), channel (0, 1);
            for (int i = count (rng); i > 0; --i)
                badSamples.push_back ({ where (rng), channel (rng), bad[which (rng)] });
        }
        // Restarted per segment, so bad sample positions are counted from the segment's first
        // sample even when fill() is called in several blocks.
        position = 0;
    }

    Kind currentKind() const { return kind; }

    // The next n samples of the segment into channels 0 and 1 (the second may be null).
    void fill (float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i, ++position)
        {
            float a = 0.0f, b = 0.0f;
            switch (kind)
            {
                case Kind::programme:
                case Kind::nonFinite:
                {
                    float s = 0.0f;
                    for (auto& osc : oscillators)
                    {
                        // Complex rotation in double precision: re and im are updated from the old
                        // pair, which is why re is held in a temporary until im has used it.
                        const double re = osc.re * osc.cosW - osc.im * osc.sinW;
                        osc.im = osc.re * osc.sinW + osc.im * osc.cosW;
                        osc.re = re;
                        s += (float) osc.im;
                    }
                    // The three sines sum to at most 3, so |a| ≤ amplitude × (0.75 + 0.2) = 0.95 ×
                    // amplitude, never above full scale; b is an inverted, scaled copy with its
                    // own noise.
                    a = amplitude * (0.25f * s + 0.2f * noise());
                    b = amplitude * (0.25f * s * -0.7f + 0.2f * noise());
                    break;
                }
                case Kind::square:
                    // Full-scale square, right channel in opposite sign.
                    a = squarePhase < 0.5 ? 1.0f : -1.0f;
                    b = -a;
                    break;
                case Kind::silence: break;
                case Kind::denormals:
                    a = subnormal();
                    b = subnormal();
                    break;
                // Same square shape as Kind::square but at 1e30 or the largest float.
                case Kind::huge:
                    a = squarePhase < 0.5 ? hugeValue : -hugeValue;
                    b = -a;
                    break;
            }
            // The phase advances and wraps into [0, 1) for every kind, so square and huge segments
            // keep their timing.
            squarePhase += squareStep;
            squarePhase -= std::floor (squarePhase);

            // Bad samples replace whatever the kind produced at their position.
            for (const auto& bad : badSamples)
                if (bad.position == position)
                    (bad.channel == 0 ? a : b) = bad.value;

            left[i] = a;
            // With one channel a fault drawn for channel 1 would be lost, so a non-finite b
            // replaces the left sample; finite b values are dropped as usual.
            if (right != nullptr)
                right[i] = b;
            else if (! std::isfinite (b))
                left[i] = b; // mono: the fault lands in the one channel there is
        }
    }

private:
    float noise() { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng); }

    // Random mantissa from 1 to 0x7fffff with a zero exponent and a random sign bit: always
    // subnormal, never zero.
    float subnormal()
    {
        std::uint32_t bits = std::uniform_int_distribution<std::uint32_t> (1, 0x007fffff) (rng);
        bits |= (rng() & 1u) << 31;
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    struct Oscillator
    {
        double cosW, sinW, re, im;
    };
    struct Bad
    {
        int position, channel;
        float value;
    };

    // Seeded from the StressRun generator once per session.
    std::mt19937 rng;
    double rate;
    Kind kind = Kind::silence;
    float amplitude = 0.0f;
    std::array<Oscillator, 3> oscillators {};
    double squarePhase = 0.0, squareStep = 0.0;
    float hugeValue = 1.0e30f;
    std::vector<Bad> badSamples;
    int position = 0;
};

//==============================================================================
// What the checks saw, for coverage and for the report.
struct Tally
{
    // Seconds of audio actually processed; the test expects it to reach its share of the total.
    double seconds = 0.0;
    // Blocks longer than the prepared size, and the number of blocks checked against the Pre and
    // Post bounds.
    long blocks = 0, longerThanPrepared = 0, boundChecksPre = 0, boundChecksPost = 0;
    // Recoveries seen after faults, denormal blocks met while fully bypassed, and openings played;
    // the test requires the first two to reach the third.
    long recoveries = 0, bypassedDenormalBlocks = 0, openings = 0;
    double worstRatioPre = 0.0, worstRatioPost = 0.0; // peak / bound
};

// Runs one processor through a stream of sessions, each prepared anew, and checks every block.
class StressRun
{
public:
    // Prepared once at 44.1 kHz with 512-sample blocks, so the first session's prepareToPlay
    // already meets a running processor.
    StressRun (int numChannels, std::uint32_t seed)
        : channels (numChannels)
        , rng (seed)
        , buffer (numChannels, maxHostBlock)
    {
        for (auto* param : p.getParameters())
            params.push_back (dynamic_cast<juce::RangedAudioParameter*> (param));
        chain_test::prepare (p, 44100.0, 512, channels);
    }

    // prepareToPlay on a running processor, then a fixed opening that makes sure every session
    // sees a fault with its recovery and denormal input while fully bypassed, then random input.
    void session (double rate, int preparedBlock, double seconds)
    {
        // Re-prepares without reset, then restarts every timer that depends on the session's rate,
        // block and latency.
        p.prepareToPlay (rate, preparedBlock);
        sessionRate = rate;
        block = preparedBlock;
        latency = p.getLatencySamples();
        // A whole prepared block plus the latency plus 16 samples, e.g. 512 + 0 + 16 = 528; both
        // the silence check and the post-fault programme use it.
        recoveryWindow = block + latency + 16;
        generator = std::make_unique<Generator> (rng(), rate);
        liveRun = 0;
        // The silence check starts afresh at each session.
        lastNonZero = processed;
        pending = false;
        // afterPrepare marks the bypass fade and the Pre switch as long past and puts the output
        // envelope at its target.
        readParameters (true);

        // Milliseconds to samples, never less than one, e.g. 40 ms at 8 kHz gives 320.
        const auto ms = [rate] (double milliseconds)
        { return std::max (1, (int) std::lround (milliseconds * rate / 1000.0)); };
        const int total = std::max (1, (int) std::lround (seconds * rate));
        // Total length of the opening below; at 48 kHz with a 528-sample window it is 5760 + 240 +
        // 548… in all 3 × 1920 + 240 + 528 + 960 + 2 × 1440 = 10368 samples.
        const int opening = 3 * ms (40) + ms (5) + recoveryWindow + ms (20) + 2 * ms (30);
        if (total > opening)
        {
            ++tally.openings;
            // Random automation stays off during the opening, so its bypass states are not
            // overwritten.
            automation = false;
            // Live programme first, so the non-finite segment that follows leaves a recovery
            // pending.
            segment (Kind::programme, ms (40));
            segment (Kind::nonFinite, ms (5));
            // A recovery window plus 20 ms of clean programme, enough for the recovery to be
            // counted before bypass is set.
            segment (Kind::programme, recoveryWindow + ms (20));
            setParam ("BYPASS", 1.0f);
            // 40 ms of programme lets more than the 15 ms bypass fade pass before the denormals,
            // so they are counted as bypassed denormal blocks.
            segment (Kind::programme, ms (40));
            segment (Kind::denormals, ms (30));
            // The same denormals again while processing.
            setParam ("BYPASS", 0.0f);
            segment (Kind::programme, ms (40));
            segment (Kind::denormals, ms (30));
            automation = true;
        }

        std::uniform_real_distribution<double> unit (0.0, 1.0);
        // check() uses ASSERT macros, which return only from check(), so the loop asks whether a
        // fatal failure has happened.
        while (sessionSamples < total && ! ::testing::Test::HasFatalFailure())
        {
            const double pick = unit (rng);
            // Kind probabilities: programme 45 %, square 15 %, silence 8 %, denormals 12 %, huge 8
            // %, non-finite 12 %.
            Kind kind = pick < 0.45   ? Kind::programme
                        : pick < 0.6  ? Kind::square
                        : pick < 0.68 ? Kind::silence
                        : pick < 0.8  ? Kind::denormals
                        : pick < 0.88 ? Kind::huge
                                      : Kind::nonFinite;
            // Log-uniform segment length from 1 ms to 500 ms; a draw of 0.5 gives √500 ≈ 22 ms.
            const int length = std::max (1, (int) std::lround (rate * 0.001 * std::pow (500.0, unit (rng))));
            // Clipped to what remains, so the session ends at exactly total samples.
            segment (kind, std::min (length, total - sessionSamples));
            // After most faults, clean programme long enough to see the recovery.
            if (isFault (kind) && unit (rng) < 0.8 && sessionSamples < total)
                segment (Kind::programme, std::min (recoveryWindow + ms (10), total - sessionSamples));
        }
        tally.seconds += (double) sessionSamples / rate;
        // sessionSamples is the loop counter of the next session.
        sessionSamples = 0;
    }

    Tally tally;

private:
    // Sets the value and updates the tracked state the bound depends on.
    void setParam (const char* id, float value)
    {
        chain_test::setParam (p, id, value);
        readParameters (false);
    }

    // Random host automation between blocks: one to three parameters, often to an extreme.
    void automate()
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        // Seven calls in ten leave the parameters alone, and none do while the opening runs.
        if (! automation || unit (rng) < 0.7f)
            return;
        // A rare reset between blocks, which the tracked parameter state does not need to follow.
        if (unit (rng) < 0.002f)
            p.reset();
        // One to three changes: unit × 3 lies in [0, 3) and truncates to 0, 1 or 2.
        for (int changes = 1 + (int) (unit (rng) * 3.0f); changes > 0; --changes)
        {
            auto* param = params[std::uniform_int_distribution<size_t> (0, params.size() - 1) (rng)];
            float value = unit (rng);
            // BYPASS is on one time in four, so processing, where the bound is checked, stays the
            // usual state.
            if (param->paramID == "BYPASS")
                value = unit (rng) < 0.25f ? 1.0f : 0.0f; // mostly processing, so the bound is checked often
            else if (unit (rng) < 0.3f)
                value = unit (rng) < 0.5f ? 0.0f : 1.0f;
            param->setValueNotifyingHost (value);
        }
        readParameters (false);
    }

    // Follows the parameters the chain will read, to know which bound applies.
    void readParameters (bool afterPrepare)
    {
        // Raw values are in the parameters' own units, such as dB for OUT_GAIN, not normalised.
        const auto raw = [this] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
        const bool bypass = raw ("BYPASS") > 0.5f;
        // COMP_ROUTING 0 is the routing treated here as "Pre", where the tone stages follow the
        // compressor.
        const bool pre = (int) raw ("COMP_ROUTING") == 0;
        const float outDb = raw ("OUT_GAIN");

        // Any change of bypass restarts the fade timer that currentBound waits out.
        if (afterPrepare || bypass != bypassOn)
            sinceBypassChange = afterPrepare ? std::numeric_limits<long>::max() / 2 : 0;
        // Only a change into Pre restarts the 100 ms during which the tone stages may still ring
        // with the saturation stage's output.
        if (pre && (! routingPre || afterPrepare))
            sinceSwitchToPre = afterPrepare ? std::numeric_limits<long>::max() / 2 : 0;
        if (afterPrepare)
            outEnvelopeDb = outDb;
        else if (! exactlyEqual (outDb, outTargetDb))
        {
            // The ramp starts from wherever the last one had got to.
            outEnvelopeDb = sinceOutChange >= outRampSamples() ? std::max (outTargetDb, outDb)
                                                               : std::max ({ outEnvelopeDb, outTargetDb, outDb });
            // A new ramp of 20 ms begins at this change.
            sinceOutChange = 0;
        }
        bypassOn = bypass;
        routingPre = pre;
        outTargetDb = outDb;
    }

    // Ramp length in samples, e.g. 960 at 48 kHz.
    long outRampSamples() const { return (long) std::floor (0.02 * sessionRate); }

    // The peak bound for the coming block (see OutputBound.h), or -1 while the dry signal is in
    // the output (bypassed or fading).
    double currentBound() const
    {
        // While bypassed or within 15 ms after a bypass change no bound applies; -1 is the marker
        // check() skips, since every real bound is positive.
        if (bypassOn || sinceBypassChange < (long) std::ceil (0.015 * sessionRate))
            return -1.0;
        const auto& bound = designBound();
        const double out = gainOfDb (outEnvelopeDb);
        // Post: only the output gain follows the compressor.
        if (! routingPre)
            return bound.afterCompressor() * out;
        // Before 100 ms have passed since switching to Pre, A is the larger of the compressor's
        // bound and twice the saturation down-sampler's gain.
        const bool settled = sinceSwitchToPre >= (long) (0.1 * sessionRate);
        return (settled ? bound.afterCompressor() : bound.intoTonesAfterSwitch()) * toneStagesGain (sessionRate) * out;
    }

    // Plays one segment of the given kind and length in random host blocks, with automation
    // between blocks.
    void segment (Kind kind, int length)
    {
        generator->begin (kind, length);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        for (int done = 0; done < length && ! ::testing::Test::HasFatalFailure();)
        {
            automate();
            // Host blocks from 1 to 8192 samples, log-uniform.
            const int n = std::min (length - done, (int) std::lround (std::pow ((double) maxHostBlock, unit (rng))));
            processBlock (n);
            done += n;
        }
    }

    void processBlock (int n)
    {
        // avoidReallocating keeps the buffer allocated at maxHostBlock, so no allocation happens
        // while the test runs.
        buffer.setSize (channels, n, false, false, true);
        generator->fill (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr, n);
        // processBlock overwrites buffer in place, so a copy of the input is kept for check() to
        // look for non-finite or huge input.
        input.makeCopyOf (buffer, true);

        // Only once a full ramp has run does the envelope come down to the target, so the bound
        // tightens no earlier than the gain can.
        if (sinceOutChange >= outRampSamples())
            outEnvelopeDb = outTargetDb;
        // The bound is taken from the state at the start of the block, before the counters below
        // move on.
        const double bound = currentBound();

        p.processBlock (buffer, midi);

        check (n, bound);

        ++tally.blocks;
        if (n > block)
            ++tally.longerThanPrepared;
        // Counted only after the 15 ms fade, so the dry signal alone is in the output.
        if (bypassOn && sinceBypassChange > (long) (0.015 * sessionRate) && generator->currentKind() == Kind::denormals)
            ++tally.bypassedDenormalBlocks;
        // The counters advance after the check, so inside check() they still describe the start of
        // the block.
        processed += n;
        sessionSamples += n;
        sinceBypassChange += n;
        sinceSwitchToPre += n;
        sinceOutChange += n;
    }

    void check (int n, double bound)
    {
        const Kind kind = generator->currentKind();
        // gtest evaluates a streamed message only when the assertion fails, so this description
        // with every parameter value is built only on failure.
        const auto where = [&]
        {
            std::string text = "at " + std::to_string (sessionRate) + " Hz, prepared block " + std::to_string (block)
                               + ", host block " + std::to_string (n) + ", sample " + std::to_string (processed)
                               + ", input kind " + std::to_string ((int) kind) + "; parameters";
            for (auto* param : params)
                text += " " + param->paramID.toStdString() + "="
                        + std::to_string (param->convertFrom0to1 (param->getValue()));
            return text;
        };

        // One peak over all channels, compared with the bound below.
        double peak = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* y = buffer.getReadPointer (ch);
            double sumSquares = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // Each ASSERT returns from check() at once on failure; callers stop on
                // HasFatalFailure.
                ASSERT_TRUE (std::isfinite (y[i])) << where();
                ASSERT_FALSE (isDenormal (y[i])) << y[i] << " " << where();
                sumSquares += (double) y[i] * y[i];
                peak = std::max (peak, (double) std::abs (y[i]));
            }
            // RMS per channel over the whole block; n is at least 1.
            ASSERT_LE (std::sqrt (sumSquares / n), runawayRms) << where();
        }

        if (bound > 0.0)
        {
            // The filters run in single precision: allow their rounding.
            ASSERT_LE (peak, bound * 1.0001)
                << (routingPre ? "Pre " : "Post ") << "out " << outEnvelopeDb << " dB " << where();
            // Peak over bound is kept separately for Pre and Post for the report.
            auto& worst = routingPre ? tally.worstRatioPre : tally.worstRatioPost;
            worst = std::max (worst, peak / bound);
            ++(routingPre ? tally.boundChecksPre : tally.boundChecksPost);
        }

        // Once the input has been live (programme or square) for a whole window, some output in
        // that window must be non-zero: a fault may mute one chunk, not what follows it.
        for (int i = 0; i < n; ++i)
        {
            // Absolute sample index, counted across sessions.
            const long t = processed + i;
            bool nonZero = false, bad = false;
            for (int ch = 0; ch < channels; ++ch)
            {
                nonZero = nonZero || ! exactlyEqual (buffer.getSample (ch, i), 0.0f);
                const float x = input.getSample (ch, i);
                // 1e29 catches both huge values, 1e30 and the largest float, as well as NaN and
                // infinities.
                bad = bad || ! std::isfinite (x) || std::abs (x) >= 1.0e29f;
            }
            if (nonZero)
                lastNonZero = t;
            // Consecutive live samples; any other kind resets the run.
            liveRun = isLive (kind) ? liveRun + 1 : 0;
            if (bad || isFault (kind))
                pending = true;
            // A recovery is counted at the first non-zero output on live input after a fault.
            if (pending && nonZero && isLive (kind))
            {
                pending = false;
                ++tally.recoveries;
            }
            // Fails only after a full window of live input with no non-zero output for a full
            // window, e.g. 528 samples each with the window above.
            ASSERT_FALSE (liveRun >= recoveryWindow && t - lastNonZero >= recoveryWindow)
                << "output silent for " << (t - lastNonZero) << " samples on live input " << where();
        }
    }

    VerantoAudioProcessor p;
    int channels;
    std::mt19937 rng;
    juce::AudioBuffer<float> buffer, input;
    juce::MidiBuffer midi;
    std::vector<juce::RangedAudioParameter*> params;
    // Replaced every session with a new seed from rng.
    std::unique_ptr<Generator> generator;

    double sessionRate = 44100.0;
    int block = 512, latency = 0, recoveryWindow = 0, sessionSamples = 0;
    // processed runs across all sessions; liveRun and lastNonZero are measured on that count.
    long processed = 0, liveRun = 0, lastNonZero = 0;
    // pending is set by a fault and cleared by the next recovery; automation is off during the
    // opening.
    bool pending = false, automation = true;

    bool bypassOn = false, routingPre = false;
    // Samples since the last bypass change, switch into Pre and output gain change; prepare sets
    // the first two to half the largest long so adding blocks cannot overflow.
    long sinceBypassChange = 0, sinceSwitchToPre = 0, sinceOutChange = 0;
    // The output gain the host asked for, and the largest dB the ramp towards it can be at.
    float outTargetDb = 0.0f, outEnvelopeDb = 0.0f;
};

struct StreamConfig
{
    double rate;
    int channels;
};

// Lets gtest print a StreamConfig in failure messages.
void PrintTo (const StreamConfig& c, std::ostream* os) { *os << c.rate << " Hz, " << c.channels << " channel(s)"; }

// Test names such as "44100Mono" or "192000Stereo".
std::string nameOf (const ::testing::TestParamInfo<StreamConfig>& info)
{
    return std::to_string ((int) info.param.rate) + (info.param.channels == 1 ? "Mono" : "Stereo");
}

std::vector<StreamConfig> streamConfigs()
{
    std::vector<StreamConfig> configs;
    for (double rate : rates)
        for (int channels : { 1, 2 })
            configs.push_back ({ rate, channels });
    return configs;
}

class StressStream : public ::testing::TestWithParam<StreamConfig>
{
};
} // namespace

// Random automation and hostile input at one rate and layout; every block is checked for
// finite output without denormals, per-channel RMS within the safety mute's threshold, the
// design's peak bound while processing, and that live input never stays muted. The stream is
// re-prepared mid-stream several times: new block sizes (one of them tiny), and once another rate.
TEST_P (StressStream, StaysFiniteBoundedAndRecovers)
{
    // Each of the ten streams gets a tenth of the total: 60 s by default.
    const auto config = GetParam();
    const double seconds = totalStressSeconds() / (double) streamConfigs().size();
    // Deterministic per stream, e.g. 44100 × 4 + 2 = 176402 for 44.1 kHz stereo.
    const auto seed = (std::uint32_t) (config.rate) * 4u + (std::uint32_t) config.channels;

    StressRun run (config.channels, seed);
    // A separate generator for the session plan, so session sizes do not depend on what the runs
    // draw.
    std::mt19937 rng (seed + 1);
    // Prepared block sizes from 32 to 4096, log-uniform.
    const auto preparedSize = [&rng]
    { return (int) std::lround (std::pow (2.0, std::uniform_real_distribution<double> (5.0, 12.0) (rng))); };
    const auto rateIndex = std::find (std::begin (rates), std::end (rates), config.rate) - std::begin (rates);
    // Two places on, wrapping: 8 kHz → 48 kHz, 96 kHz → 8 kHz, 192 kHz → 44.1 kHz.
    const double otherRate = rates[(rateIndex + 2) % 5];

    // Sessions: 0, 1, 3, 4 at this rate; 2 at another; 5 with a prepared block of a few samples.
    const double tinySeconds = std::min (0.25, seconds / 6.0);
    // With 60 s per stream: the tiny session gets 0.25 s and each of the other five 11.95 s.
    const double eachSeconds = (seconds - tinySeconds) / 5.0;
    for (int s = 0; s < 6 && ! HasFatalFailure(); ++s)
    {
        const bool tiny = s == 5;
        // The tiny session is prepared for 1 to 8 samples while host blocks still reach 8192, so
        // most of its blocks are longer than prepared.
        run.session (s == 2 ? otherRate : config.rate, tiny ? 1 + (int) (rng() % 8) : preparedSize(),
                     tiny ? tinySeconds : eachSeconds);
    }
    if (HasFatalFailure())
        return;

    const auto& t = run.tally;
    // TestParamInfo built with index 0 only to reuse nameOf.
    std::cout << "[stress] " << nameOf ({ config, 0 }) << ": " << t.seconds << " s in " << t.blocks << " blocks ("
              << t.longerThanPrepared << " longer than prepared), " << t.recoveries << " recoveries, peak/bound "
              << t.worstRatioPost << " Post, " << t.worstRatioPre << " Pre\n";

    // The stream must have reached what it is meant to exercise (short runs skip what only
    // chance brings).
    EXPECT_GE (t.seconds, seconds * 0.999);
    // Each opening plays a fault followed by clean programme, so there is at least one recovery
    // per opening.
    EXPECT_GE (t.recoveries, t.openings);
    EXPECT_GE (t.bypassedDenormalBlocks, t.openings);
    // Below 5 s per stream these depend on chance, so they are only required for longer runs.
    if (seconds >= 5.0)
    {
        EXPECT_GT (t.longerThanPrepared, 0);
        EXPECT_GT (t.boundChecksPre, 0);
        EXPECT_GT (t.boundChecksPost, 0);
    }
}

// Ten instances, named as nameOf gives.
INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, StressStream, ::testing::ValuesIn (streamConfigs()),
                          [] (const auto& config) { return nameOf (config); });

namespace
{
// Unlike the generator's square, both channels carry the same sign.
juce::AudioBuffer<float> squareWave (int channels, int length, double frequency, double rate)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int i = 0; i < length; ++i)
    {
        // Fractional cycles at sample i: below half a cycle +1, above −1.
        const double phase = std::fmod ((double) i * frequency / rate, 1.0);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, phase < 0.5 ? 1.0f : -1.0f);
    }
    return b;
}

// Peak of the processed output in blocks of the prepared size.
double peakOf (VerantoAudioProcessor& p, const juce::AudioBuffer<float>& input, int block)
{
    // Processes a copy of the input in blocks of the given size; the last block may be shorter.
    juce::AudioBuffer<float> buffer (input.getNumChannels(), block);
    juce::MidiBuffer midi;
    double peak = 0.0;
    for (int pos = 0; pos < input.getNumSamples(); pos += block)
    {
        const int n = std::min (block, input.getNumSamples() - pos);
        buffer.setSize (input.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, input, ch, pos, n);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            peak = std::max (peak, (double) buffer.getMagnitude (ch, 0, n));
    }
    return peak;
}
} // namespace

// The bound's ingredients, measured, and the processor driven as hard as its controls allow:
// full-scale square waves, both input and output gain at +24 dB, every tone control at an end.
TEST (OutputBound, HoldsWithEveryControlAtItsLimit)
{
    const auto& bound = designBound();
    std::cout << "[bound] limiter " << bound.limiter << ", compressor down-sampler x" << bound.compressorDown.worstCase
              << ", saturation down-sampler x" << bound.saturationDown.worstCase
              << " -> Post at 0 dB out: " << bound.afterCompressor() << "\n";

    // The ceiling 1.05 × T(4.97) is within about 1e-6 of 1.05.
    EXPECT_NEAR (bound.limiter, 1.05, 1.0e-5);
    for (const auto& down : { bound.compressorDown, bound.saturationDown })
    {
        // Unity at DC makes the worst case at least 1, and the sign-following input reaches it.
        EXPECT_GE (down.worstCase, 1.0);
        // The sign-following input must reach the L1 norm within 0.1 %, or the measured gain would
        // not be a worst case.
        EXPECT_NEAR (down.reached, down.worstCase, 1.0e-3 * down.worstCase);
    }

    for (double rate : { 8000.0, 48000.0, 192000.0 })
    {
        // Cached per rate through the wrapper above.
        const double tones = toneStagesGain (rate);
        double worstPre = 0.0, worstPost = 0.0;
        // Two routings × two tone signs × compressor off or on × three frequencies: 24 processors
        // per rate.
        for (int routing : { 0, 1 })
            for (float toneSign : { 1.0f, -1.0f })
                for (float compresor : { 0.0f, 1.0f })
                    for (double frequency : { 50.0, 1000.0, rate / 5.0 })
                    {
                        // A fresh processor each time, with every parameter set before prepare, so
                        // no ramp or routing switch is under way and the settled bounds apply.
                        VerantoAudioProcessor p;
                        chain_test::setParam (p, "IN_GAIN", 24.0f);
                        chain_test::setParam (p, "OUT_GAIN", 24.0f);
                        chain_test::setParam (p, "COMP_ROUTING", (float) routing);
                        chain_test::setParam (p, "COMPRESOR", compresor);
                        // BRILLO's range is ±15 dB, the others ±12 dB; toneSign puts every tone
                        // control at its boost or its cut together.
                        for (auto [id, limit] : { std::pair { "CUERPO", 12.0f },
                                                  { "MADERA", 12.0f },
                                                  { "FOCO", 12.0f },
                                                  { "BRILLO", 15.0f } })
                            chain_test::setParam (p, id, toneSign * limit);
                        chain_test::prepare (p, rate, 512);

                        const double peak = peakOf (p, squareWave (2, (int) (0.3 * rate), frequency, rate), 512);
                        // Pre allows the compressor's bound through the tone stages' gain, Post
                        // the compressor's bound alone, both times the +24 dB output gain.
                        const double limit = (routing == 0 ? bound.afterCompressor() * tones : bound.afterCompressor())
                                             * gainOfDb (24.0);
                        EXPECT_LE (peak, limit)
                            << rate << " Hz, routing " << routing << ", square " << frequency << " Hz";
                        auto& worst = routing == 0 ? worstPre : worstPost;
                        worst = std::max (worst, peak);
                    }
        std::cout << "[bound] " << rate << " Hz at +24 dB out: Post bound " << bound.afterCompressor() * gainOfDb (24.0)
                  << " (peak seen " << worstPost << "), Pre bound " << bound.afterCompressor() * tones * gainOfDb (24.0)
                  << " with tone stages x" << tones << " (peak seen " << worstPre << ")\n";
    }
}

// With "Pre" routing the tone stages shape what the compressor gives them, so the worst case of
// the processed path is the compressor's output through the tone stages' own responses. The
// compressor's output is taken from the same processor with the tone controls flat (it comes
// first, so the tone settings cannot change it), and the tone stages' responses from their
// textbook designs: the output must follow them sample by sample, and its peak within 1 dB, at
// each end of every tone control (MADERA's boost, held back while its band is loud, only at its cut).
TEST (OutputBound, PreRoutingPeakFollowsTheToneStages)
{
    using namespace signal_test;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    struct Tones
    {
        const char* name;
        float cuerpo, madera, foco, brillo;
    };
    // MADERA is at its cut in both settings, since its boost is only tested elsewhere.
    const Tones settings[] = { { "boosts", 12, -12, 12, 15 }, { "cuts", -12, -12, -12, -15 } };

    // Builds a Pre-routed processor at +24 dB input with the compressor fully on and the given
    // tone settings, and returns the input processed in place.
    const auto processed = [&] (const Tones& t, const juce::AudioBuffer<float>& input)
    {
        VerantoAudioProcessor p;
        chain_test::setParam (p, "IN_GAIN", 24.0f);
        chain_test::setParam (p, "COMP_ROUTING", 0.0f);
        chain_test::setParam (p, "COMPRESOR", 1.0f);
        for (auto [id, value] :
             { std::pair { "CUERPO", t.cuerpo }, { "MADERA", t.madera }, { "FOCO", t.foco }, { "BRILLO", t.brillo } })
            chain_test::setParam (p, id, value);
        chain_test::prepare (p, rate, block);
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
        {
            // A buffer that refers to buffer's own channel data from pos on, so processing each
            // chunk writes straight into buffer.
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos,
                                            std::min (block, buffer.getNumSamples() - pos));
            p.processBlock (chunk, midi);
        }
        return buffer;
    };

    for (double frequency : { 50.0, 1000.0, rate / 5.0 })
    {
        const auto input = squareWave (1, (int) (0.3 * rate), frequency, rate);
        // The compressor comes first in Pre routing, so with the tones flat this is the
        // compressor's output the cascade below is fed.
        const auto flat = processed ({ "flat", 0, 0, 0, 0 }, input);
        for (const auto& t : settings)
        {
            // The textbook cascade: CUERPO, MADERA and FOCO bells; at their boosts FOCO's 8.8 kHz and
            // BRILLO's 6.6 kHz companion cuts of 3 dB; BRILLO's shelf.
            std::vector<Biquad> tones { bellFilter (120, rate, 0.92, t.cuerpo), bellFilter (400, rate, 0.92, t.madera),
                                        bellFilter (4000, rate, 1.41, t.foco),
                                        highShelfFilter (9000, rate, 0.5, t.brillo) };
            // FOCO's 8.8 kHz companion scales with its boost: -3 × 12 / 12 = -3 dB at +12 dB, and
            // none on a cut.
            if (t.foco > 0)
                tones.push_back (bellFilter (8800, rate, 0.44, -3.0 * t.foco / 12.0));
            // BRILLO's 6.6 kHz companion likewise: -3 dB at +15 dB.
            if (t.brillo > 0)
                tones.push_back (bellFilter (6600, rate, 0.92, -3.0 * t.brillo / 15.0));

            const auto out = processed (t, input);
            double expectedPeak = 0.0, peak = 0.0, worstDifference = 0.0;
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                // The flat output run through the textbook cascade in double precision gives the
                // expected sample.
                double y = flat.getSample (0, i);
                for (auto& f : tones)
                    y = f.process (y);
                expectedPeak = std::max (expectedPeak, std::abs (y));
                peak = std::max (peak, (double) std::abs (out.getSample (0, i)));
                worstDifference = std::max (worstDifference, std::abs (y - out.getSample (0, i)));
            }
            // Peaks within 1 dB of each other.
            EXPECT_NEAR (toDb (peak), toDb (expectedPeak), 1.0) << t.name << ", square " << frequency << " Hz";
            // Single-precision filters against double: the waveform itself within 0.1 % of its peak.
            EXPECT_LE (worstDifference, 1.0e-3 * expectedPeak) << t.name << ", square " << frequency << " Hz";
            std::cout << "[bound] Pre, tones " << t.name << ", square " << frequency << " Hz: peak " << peak
                      << ", through the textbook tone stages " << expectedPeak << "\n";
        }
    }
}

// prepareToPlay on a running processor, at a new rate or block size, must leave nothing of the
// old stream behind: afterwards it processes exactly like a processor prepared once.
TEST (RePrepare, MidStreamMatchesAFreshlyPreparedProcessor)
{
    struct Case
    {
        double rateBefore;
        int blockBefore;
        double rateAfter;
        int blockAfter;
        int channels;
    };
    // Rates up and down, same rate with a larger block, a one-sample block after 4096, a block of
    // 1000, and both layouts.
    const Case cases[] = {
        { 48000.0, 512, 96000.0, 64, 2 },  { 44100.0, 256, 44100.0, 4096, 2 }, { 192000.0, 4096, 8000.0, 1, 2 },
        { 8000.0, 32, 192000.0, 1000, 1 }, { 96000.0, 128, 48000.0, 128, 1 },
    };

    // Sets a Pre-routed chain with every tone stage and the compressor engaged.
    const auto engage = [] (VerantoAudioProcessor& p)
    {
        chain_test::setParam (p, "INPUT_SOURCE", 2.0f);
        chain_test::setParam (p, "HPF_STATE", 1.0f);
        chain_test::setParam (p, "CUERPO", 5.0f);
        chain_test::setParam (p, "MADERA", 8.0f);
        chain_test::setParam (p, "FOCO", -4.0f);
        chain_test::setParam (p, "BRILLO", 9.0f);
        chain_test::setParam (p, "COMPRESOR", 0.8f);
        chain_test::setParam (p, "COMP_ROUTING", 0.0f);
    };
    const auto programme = [] (double rate, int length)
    {
        auto x = chain_test::makeSine (180.0, rate, length, 0.4f);
        const auto y = chain_test::makeSine (2500.0, rate, length, 0.2f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += y[i] + 0.05f * (float) std::sin (0.37 * (double) (i * i % 1009));
        return x;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rateBefore) + "/" + std::to_string (c.blockBefore) + " -> "
                      + std::to_string (c.rateAfter) + "/" + std::to_string (c.blockAfter));

        VerantoAudioProcessor running;
        chain_test::prepare (running, c.rateBefore, c.blockBefore, c.channels);
        // A different output gain before the switch, so a ramp is still part of the running
        // processor's past.
        chain_test::setParam (running, "OUT_GAIN", -6.0f);
        auto before = programme (c.rateBefore, (int) (0.3 * c.rateBefore));
        // A NaN halfway through sends the running processor through its fault handling before the
        // re-prepare.
        before[before.size() / 2] = std::numeric_limits<float>::quiet_NaN();
        chain_test::run (running, before, c.blockBefore, c.channels);
        engage (running);
        chain_test::run (running, programme (c.rateBefore, (int) (0.1 * c.rateBefore)), c.blockBefore, c.channels);
        chain_test::setParam (running, "OUT_GAIN", 3.0f);
        // Bypass is on for one block plus 7 samples and then off again, so the re-prepare meets a
        // bypass fade under way.
        chain_test::setParam (running, "BYPASS", 1.0f);
        chain_test::run (running, programme (c.rateBefore, c.blockBefore + 7), c.blockBefore, c.channels);
        chain_test::setParam (running, "BYPASS", 0.0f);

        // Re-prepared without reset; everything from before must be dropped here.
        running.prepareToPlay (c.rateAfter, c.blockAfter);

        VerantoAudioProcessor fresh;
        engage (fresh);
        chain_test::setParam (fresh, "OUT_GAIN", 3.0f);
        // The fresh processor gets the same final parameters before its only prepare, so it runs
        // no ramps.
        chain_test::prepare (fresh, c.rateAfter, c.blockAfter, c.channels);

        const auto after = programme (c.rateAfter, (int) (0.2 * c.rateAfter));
        const auto expected = chain_test::run (fresh, after, c.blockAfter, c.channels);
        const auto actual = chain_test::run (running, after, c.blockAfter, c.channels);
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ (actual[i], expected[i]) << "sample " << i;
        // The compared output must be well above silence, so matching zeros cannot pass.
        EXPECT_GT (*std::max_element (actual.begin(), actual.end()), 0.01f);
    }
}

// After a non-finite input every stage must be back to its reset state: from then on the chain
// processes exactly like one that was reset, whatever the settings.
TEST (FaultRecovery, EverySettingReturnsToTheResetState)
{
    constexpr double rate = 44100.0;
    constexpr int block = 128;
    using Settings = std::vector<std::pair<const char*, float>>;
    // Thirteen settings, each tried with NaN and with infinity.
    const Settings settings[] = {
        { { "CUERPO", 12.0f } },
        { { "CUERPO", -12.0f } },
        { { "MADERA", 12.0f } },
        { { "MADERA", -12.0f } },
        { { "FOCO", 12.0f } },
        { { "FOCO", -12.0f } },
        { { "BRILLO", 15.0f } },
        { { "BRILLO", -15.0f } },
        { { "INPUT_SOURCE", 1.0f } },
        { { "INPUT_SOURCE", 2.0f } },
        { { "HPF_STATE", 0.0f }, { "LPF_STATE", 0.0f } },
        { { "COMPRESOR", 1.0f }, { "COMP_ROUTING", 0.0f } },
        { { "COMPRESOR", 1.0f }, { "COMP_ROUTING", 1.0f }, { "IN_GAIN", 24.0f } },
    };
    // 8192 samples, 64 blocks of 128, of two sines.
    auto clean = chain_test::makeSine (230.0, rate, 8192, 0.3f);
    const auto upper = chain_test::makeSine (5100.0, rate, 8192, 0.2f);
    for (size_t i = 0; i < clean.size(); ++i)
        clean[i] += upper[i];

    for (const auto& setting : settings)
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            // The trace names only the first parameter of each setting.
            SCOPED_TRACE (std::string (setting.front().first) + " " + std::to_string (setting.front().second));
            const auto configure = [&] (VerantoAudioProcessor& p)
            {
                for (auto [id, value] : setting)
                    chain_test::setParam (p, id, value);
                chain_test::prepare (p, rate, block);
            };

            VerantoAudioProcessor faulted;
            configure (faulted);
            chain_test::run (faulted, clean, block);
            // One block of the clean signal with the bad value at sample 40.
            auto faulty = std::vector<float> (clean.begin(), clean.begin() + block);
            faulty[40] = bad;
            chain_test::run (faulted, faulty, block);

            VerantoAudioProcessor reference;
            configure (reference);
            chain_test::run (reference, clean, block);
            // The reference runs the same clean signal and is then reset, which the faulted
            // processor must match after its fault.
            reference.reset();

            const auto expected = chain_test::run (reference, clean, block);
            // Both continue with the same clean signal; every sample must be equal.
            const auto actual = chain_test::run (faulted, clean, block);
            for (size_t i = 0; i < actual.size(); ++i)
                ASSERT_EQ (actual[i], expected[i]) << "sample " << i;
        }
}
