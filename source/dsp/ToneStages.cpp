#include "processor/VerantoAudioProcessor.h"

#include "dsp/Float2.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/TptBandPassPair.h"

#include <cmath>
#include <type_traits>

// CUERPO, MADERA, FOCO and BRILLO: the four tone controls and their companion cuts, run in
// this order.

namespace
{
// Bell widths as 1/Q.
constexpr float kQ092 = 1.0869565f;  // Q 0.92
constexpr float kQ141 = 0.7092199f;  // Q 1.41
constexpr float kQ044 = 2.2727273f;  // Q 0.44

constexpr float cuerpoHz = 120.0f;
constexpr float maderaHz = 400.0f;
constexpr float maderaLowCompHz = 150.0f;
constexpr float maderaMidCompHz = 990.0f;
constexpr float maderaDetectResonance = 1.5f;
constexpr float focoHz = 4000.0f;
constexpr float focoCompHz = 8800.0f;
constexpr float brilloShelfNominalHz = 9000.0f;
constexpr float brilloCompHz = 6600.0f;

constexpr float idleDb = 0.001f;
constexpr float maderaCompDbPerBoostDb = -3.5f / 12.0f; // -3.5 dB at +12

bool isIdle (float value, float previous) noexcept
{
    return std::abs (value) < idleDb && std::abs (previous) < idleDb;
}

// Sample j of a chunk of n moves from previous towards value, reaching it on the last sample.
float interpolate (float previous, float value, int j, int n) noexcept
{
    return previous + static_cast<float> (j + 1) * (value - previous) / static_cast<float> (n);
}

void clearBands (std::array<SvfEqBand, 2>& bands) noexcept
{
    for (auto& b : bands)
        b.clearMemories();
}

float dbToGain (float dB) noexcept { return std::exp (dB * 0.115129255f); }

// Calls pass with two on/off choices as compile-time constants; nothing when both are off.
template <typename Pass>
void withFlags (bool first, bool second, Pass&& pass)
{
    if (first && second)
        pass (std::true_type {}, std::true_type {});
    else if (first)
        pass (std::true_type {}, std::false_type {});
    else if (second)
        pass (std::false_type {}, std::true_type {});
}

} // namespace

void VerantoAudioProcessor::prepareToneStages (double fs)
{
    for (auto& b : cuerpoBands)
        b.setupWithK (fs, cuerpoHz, kQ092, SvfEqBand::bell);

    maderaPrepared = false;
    for (size_t c = 0; c < 2; ++c)
    {
        maderaBands[c].setupWithK (fs, maderaHz, kQ092, SvfEqBand::bell);
        maderaLowCompBands[c].setupWithK (fs, maderaLowCompHz, kQ092, SvfEqBand::bell);
        maderaMidCompBands[c].setupWithK (fs, maderaMidCompHz, kQ092, SvfEqBand::bell);

        maderaDetectFilters[c].setup (fs, maderaHz, maderaDetectResonance);
    }
    maderaDetector.prepare (fs, 30.0f, 300.0f, 3.0f, 11.3f);
    maderaBoostGains.assign (static_cast<size_t> (juce::jmax (1, maxBlockSize)), 1.0f);
    maderaCompGains.assign (static_cast<size_t> (juce::jmax (1, maxBlockSize)), 1.0f);
    maderaPrepared = true;

    for (size_t c = 0; c < 2; ++c)
    {
        focoBands[c].setupWithK (fs, focoHz, kQ141, SvfEqBand::bell);
        focoCompBands[c].setupWithK (fs, focoCompHz, kQ044, SvfEqBand::bell);
    }

    brilloShelfSampleRate = fs;
    brilloShelfFreq = juce::jmin (0.45f * static_cast<float> (fs), brilloShelfNominalHz);
    brilloShelfQ = 0.5f;
    brilloZ1 = {};
    brilloZ2 = {};
    const float brilloRaw = brilloParam->load (std::memory_order_relaxed);
    computeBrilloCoefficients (std::isfinite (brilloRaw) ? brilloRaw : 0.0f, brilloCoeffs);

    for (auto& b : brilloCompBands)
        b.setupWithK (fs, brilloCompHz, kQ092, SvfEqBand::bell);
}

void VerantoAudioProcessor::resetToneStages()
{
    clearBands (cuerpoBands);
    clearBands (maderaBands);
    clearBands (maderaLowCompBands);
    clearBands (maderaMidCompBands);
    for (auto& f : maderaDetectFilters)
        f.reset();
    maderaDetector.reset();
    clearBands (focoBands);
    clearBands (focoCompBands);
    brilloZ1 = {};
    brilloZ2 = {};
    clearBands (brilloCompBands);
}

void VerantoAudioProcessor::computeBrilloCoefficients (float brilloDb, std::array<float, 5>& coefficients) const
{
    const float gainFactor = brilloDb > -100.0f && std::isfinite (brilloDb) ? std::pow (10.0f, 0.05f * brilloDb) : 0.0f;
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (brilloShelfSampleRate, brilloShelfFreq,
                                                                           brilloShelfQ, gainFactor);
    const float inverseA0 = 1.0f / c[3];
    coefficients = { c[0] * inverseA0, c[1] * inverseA0, c[2] * inverseA0, c[4] * inverseA0, c[5] * inverseA0 };
}

void VerantoAudioProcessor::processToneStages (juce::AudioBuffer<float>& buffer, const ToneValues& v)
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    if (channels <= 0 || n <= 0)
        return;

    // Per chunk, stage by stage: the idle test, the memories an idle stage clears once, the flags.
    const bool cuerpoOn = ! isIdle (v.cuerpoDb, lastCuerpoDb);
    if (! cuerpoOn && cuerpoActive)
        clearBands (cuerpoBands);
    cuerpoActive = cuerpoOn;

    // MADERA does nothing at all until it has been prepared.
    const bool maderaOn = maderaPrepared && ! isIdle (v.maderaDb, lastMaderaDb);
    if (maderaPrepared && ! maderaOn && maderaActive)
    {
        clearBands (maderaBands);
        clearBands (maderaLowCompBands);
        clearBands (maderaMidCompBands);
        for (auto& f : maderaDetectFilters)
            f.reset();
    }
    if (maderaPrepared)
        maderaActive = maderaOn;

    const bool focoOn = ! isIdle (v.focoDb, lastFocoDb);
    if (! focoOn && focoActive)
    {
        clearBands (focoBands);
        clearBands (focoCompBands);
    }
    focoActive = focoOn;

    const bool brilloOn = ! isIdle (v.brilloDb, lastBrilloDb);
    if (! brilloOn && brilloActive)
    {
        brilloZ1 = {};
        brilloZ2 = {};
        clearBands (brilloCompBands);
    }
    brilloActive = brilloOn;

    // The shelf design (a pow and a sin/cos pair) is only redone when BRILLO moves: brilloCoeffs
    // always hold the design for lastBrilloDb.
    std::array<float, 5> newCoeffs = brilloCoeffs;
    if (v.brilloDb != lastBrilloDb)
        computeBrilloCoefficients (v.brilloDb, newCoeffs);

    if (cuerpoOn || maderaOn || focoOn || brilloOn)
        runToneStages (buffer, v, newCoeffs, cuerpoOn, maderaOn, focoOn, brilloOn);

    brilloCoeffs = newCoeffs;
    lastCuerpoDb = v.cuerpoDb;
    if (maderaPrepared)
        lastMaderaDb = v.maderaDb;
    lastFocoDb = v.focoDb;
    lastFocoCompDb = v.focoCompDb;
    lastBrilloCompDb = v.brilloCompDb;
    lastBrilloDb = v.brilloDb;
}

// The active stages, both channels at once, in per-sample passes of a few filters each: a pass
// per filter is bound by the latency of its own recurrence, and one pass through the whole
// cascade by the time a sample takes to cross it (more than the processor keeps in flight).
void VerantoAudioProcessor::runToneStages (juce::AudioBuffer<float>& buffer, const ToneValues& v,
                                           const std::array<float, 5>& newCoeffs, bool cuerpoOn, bool maderaOn,
                                           bool focoOn, bool brilloOn) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    float* x0 = buffer.getWritePointer (0);
    float* x1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    // A value that does not move needs no interpolation (it would give the same number).
    const bool cuerpoRamps = lastCuerpoDb != v.cuerpoDb;
    const bool maderaRamps = lastMaderaDb != v.maderaDb;
    const bool focoRamps = lastFocoDb != v.focoDb || lastFocoCompDb != v.focoCompDb;
    const bool brilloCompRamps = lastBrilloCompDb != v.brilloCompDb;

    // The shelf's coefficients ramp from last chunk's towards this chunk's: sample j uses
    // old + j * (new - old) / n.
    const auto& old = brilloCoeffs;
    const bool coefficientsMove = old != newCoeffs;
    std::array<float, 5> step {};
    for (size_t i = 0; i < 5; ++i)
        step[i] = (newCoeffs[i] - old[i]) / static_cast<float> (n);

    // Local state, loaded once per chunk: it cannot alias the audio, so it stays in registers.
    SvfEqBandPair cuerpo (cuerpoBands), boost (maderaBands), lowComp (maderaLowCompBands),
        midComp (maderaMidCompBands), foco (focoBands), focoComp (focoCompBands), brilloComp (brilloCompBands);
    TptBandPassPair detect (maderaDetectFilters);
    auto detector = maderaDetector;
    Float2 z1 = Float2::of (brilloZ1[0], brilloZ1[1]), z2 = Float2::of (brilloZ2[0], brilloZ2[1]);

    // MADERA's gains are recomputed only when their dB value changes from the previous sample's.
    float cachedBoostDb = SvfEqBand::noCachedGainDb, boostGain = 1.0f;
    float cachedCompDb = SvfEqBand::noCachedGainDb, compGain = 1.0f;

    // Loads and stores for a stereo or a mono run (channel 1's lane then carries silence).
    const auto load = [&] (auto stereo, int j) { return Float2::loadFrame<decltype (stereo)::value> (x0, x1, j); };
    const auto store = [&] (auto stereo, Float2 x, int j) { x.storeFrame<decltype (stereo)::value> (x0, x1, j); };

    // The passes below take the channel count and the stages in use as compile-time flags: a
    // test per sample inside these loops costs as much as a filter.

    // CUERPO, and the signal MADERA's detector listens to: the 400 Hz band of the mono sum
    // (also while cutting), parked in maderaBoostGains until the detector has read it.
    const auto detectionPass = [&] (auto stereo, auto withCuerpo, auto withMadera, int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            Float2 x = load (stereo, j);
            if constexpr (decltype (withCuerpo)::value)
            {
                const float dB = cuerpoRamps ? interpolate (lastCuerpoDb, v.cuerpoDb, j, n) : v.cuerpoDb;
                x = cuerpo.tickBell (x, cuerpo.gainFor (dB));
                store (stereo, x, j);
            }
            if constexpr (decltype (withMadera)::value)
            {
                const Float2 e = detect.tick (x);
                const float e0 = e.first();
                const float e1 = decltype (stereo)::value ? e.second() : e0;
                maderaBoostGains[static_cast<size_t> (j - begin)] = (e0 + e1) * 0.5f;
            }
        }
    };

    // MADERA's detector and the gains of its bands, in a loop of their own: the library calls for
    // the logarithm and the gains would make a filter loop save and restore its state around them.
    const auto gainPass = [&] (int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            const auto k = static_cast<size_t> (j - begin);
            const float t = maderaRamps ? interpolate (lastMaderaDb, v.maderaDb, j, n) : v.maderaDb;
            const float u = t > 0.0f ? t * maderaCompDbPerBoostDb : 0.0f;
            const float held = t > 0.0f ? detector.process (maderaBoostGains[k], t) : 0.0f;

            const float boostDb = t + held;
            if (boostDb != cachedBoostDb)
            {
                cachedBoostDb = boostDb;
                boostGain = dbToGain (boostDb);
            }
            if (u != cachedCompDb)
            {
                cachedCompDb = u;
                compGain = dbToGain (u);
            }
            maderaBoostGains[k] = boostGain;
            maderaCompGains[k] = compGain;
        }
    };

    // MADERA's three bands.
    const auto maderaPass = [&] (auto stereo, int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            const auto k = static_cast<size_t> (j - begin);
            const float cut = maderaCompGains[k];
            const Float2 y = boost.tickBell (load (stereo, j), maderaBoostGains[k]);
            store (stereo, midComp.tickBell (lowComp.tickBell (y, cut), cut), j);
        }
    };

    // FOCO's two bands, BRILLO's shelf and companion band.
    const auto focoBrilloPass = [&] (auto stereo, auto withFoco, auto withBrillo, int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            Float2 x = load (stereo, j);

            if constexpr (decltype (withFoco)::value)
            {
                const float dF = focoRamps ? interpolate (lastFocoDb, v.focoDb, j, n) : v.focoDb;
                const float dFc = focoRamps ? interpolate (lastFocoCompDb, v.focoCompDb, j, n) : v.focoCompDb;
                x = foco.tickBell (x, foco.gainFor (dF));
                x = focoComp.tickBell (x, focoComp.gainFor (dFc));
            }

            if constexpr (decltype (withBrillo)::value)
            {
                const float jf = static_cast<float> (j);
                const auto coefficient = [&] (size_t i) {
                    return Float2::broadcast (coefficientsMove ? old[i] + jf * step[i] : old[i]);
                };
                const Float2 b0 = coefficient (0), b1 = coefficient (1), b2 = coefficient (2);
                const Float2 a1 = coefficient (3), a2 = coefficient (4);
                const Float2 y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                const float dBc =
                    brilloCompRamps ? interpolate (lastBrilloCompDb, v.brilloCompDb, j, n) : v.brilloCompDb;
                x = brilloComp.tickBell (y, brilloComp.gainFor (dBc));
            }

            store (stereo, x, j);
        }
    };

    const auto runPasses = [&] (auto stereo) {
        // In pieces no longer than the gain buffers (a chunk is only longer than prepared on the
        // chain's reduced path); sample indices stay those of the whole chunk.
        const int piece = juce::jmax (1, static_cast<int> (maderaBoostGains.size()));
        for (int begin = 0; begin < n; begin += piece)
        {
            const int end = juce::jmin (n, begin + piece);
            withFlags (cuerpoOn, maderaOn, [&] (auto c, auto m) { detectionPass (stereo, c, m, begin, end); });

            if (maderaOn)
            {
                gainPass (begin, end);
                maderaPass (stereo, begin, end);
            }

            withFlags (focoOn, brilloOn, [&] (auto f, auto b) { focoBrilloPass (stereo, f, b, begin, end); });
        }
    };
    if (x1 != nullptr)
        runPasses (std::true_type {});
    else
        runPasses (std::false_type {});

    // Back into the members, for the stages that ran (a mono run leaves channel 1's state alone).
    if (cuerpoOn)
        cuerpo.storeTo (cuerpoBands, channels);
    if (maderaOn)
    {
        boost.storeTo (maderaBands, channels);
        lowComp.storeTo (maderaLowCompBands, channels);
        midComp.storeTo (maderaMidCompBands, channels);
        detect.storeTo (maderaDetectFilters, channels);
        maderaDetector = detector;
    }
    if (focoOn)
    {
        foco.storeTo (focoBands, channels);
        focoComp.storeTo (focoCompBands, channels);
    }
    if (brilloOn)
    {
        brilloComp.storeTo (brilloCompBands, channels);
        brilloZ1[0] = z1.first();
        brilloZ2[0] = z2.first();
        if (channels > 1)
        {
            brilloZ1[1] = z1.second();
            brilloZ2[1] = z2.second();
        }
    }
}
