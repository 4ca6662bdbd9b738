#include "dsp/ToneStages.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"
#include "dsp/Float2.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/TptBandPassPair.h"

#include <cmath>
#include <type_traits>

namespace
{
// Bell widths as 1/Q.
constexpr float widthQ092 = 1.0869565f; // Q 0.92
constexpr float widthQ141 = 0.7092199f; // Q 1.41
constexpr float widthQ044 = 2.2727273f; // Q 0.44

constexpr float cuerpoHz = 120.0f;
constexpr float maderaHz = 400.0f;
constexpr float maderaLowCompanionHz = 150.0f;
constexpr float maderaMidCompanionHz = 990.0f;
constexpr float maderaDetectResonance = 1.5f;
constexpr float focoHz = 4000.0f;
constexpr float focoCompanionHz = 8800.0f;
constexpr float brilloCompanionHz = 6600.0f;

// MADERA's band detector: attack 30 ms, release 300 ms, ratio 3, RMS over 11.3 ms.
constexpr float maderaAttackMs = 30.0f, maderaReleaseMs = 300.0f, maderaRatio = 3.0f, maderaRmsMs = 11.3f;

constexpr float idleDb = 0.001f;
constexpr float maderaCompanionDbPerBoostDb = -3.5f / 12.0f; // -3.5 dB at +12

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
    for (auto& band : bands)
        band.clearMemories();
}

void setupBands (std::array<SvfEqBand, 2>& bands, double sampleRate, float hz, float width) noexcept
{
    for (auto& band : bands)
        band.setupWithK (sampleRate, hz, width, SvfEqBand::Shape::bell);
}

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

float ToneStages::focoCompanionDb (float focoDb) noexcept { return focoDb > 0.0f ? (focoDb / 12.0f) * -3.0f : 0.0f; }
float ToneStages::brilloCompanionDb (float brilloDb) noexcept { return brilloDb > 0.0f ? (brilloDb / 15.0f) * -3.0f : 0.0f; }

ToneStages::Targets ToneStages::targetsFor (const Values& values) noexcept
{
    return { values.cuerpoDb, values.maderaDb, values.focoDb, focoCompanionDb (values.focoDb),
             values.brilloDb, brilloCompanionDb (values.brilloDb) };
}

void ToneStages::prepare (double sampleRate, int maxBlockSize)
{
    setupBands (cuerpoBands, sampleRate, cuerpoHz, widthQ092);

    prepared = false;
    setupBands (maderaBands, sampleRate, maderaHz, widthQ092);
    setupBands (maderaLowCompanions, sampleRate, maderaLowCompanionHz, widthQ092);
    setupBands (maderaMidCompanions, sampleRate, maderaMidCompanionHz, widthQ092);
    for (auto& filter : maderaDetectFilters)
        filter.setup (sampleRate, maderaHz, maderaDetectResonance);
    maderaDetector.prepare (sampleRate, maderaAttackMs, maderaReleaseMs, maderaRatio, maderaRmsMs);
    maderaBoostGains.assign (static_cast<size_t> (juce::jmax (1, maxBlockSize)), 1.0f);
    maderaCompanionGains.assign (static_cast<size_t> (juce::jmax (1, maxBlockSize)), 1.0f);
    prepared = true;

    setupBands (focoBands, sampleRate, focoHz, widthQ141);
    setupBands (focoCompanions, sampleRate, focoCompanionHz, widthQ044);

    brilloShelf.prepare (sampleRate);
    setupBands (brilloCompanions, sampleRate, brilloCompanionHz, widthQ092);
}

void ToneStages::reset() noexcept
{
    clearBands (cuerpoBands);
    clearBands (maderaBands);
    clearBands (maderaLowCompanions);
    clearBands (maderaMidCompanions);
    for (auto& filter : maderaDetectFilters)
        filter.reset();
    maderaDetector.reset();
    clearBands (focoBands);
    clearBands (focoCompanions);
    brilloShelf.clear();
    clearBands (brilloCompanions);
    wasActive = { true, true, true, true };
}

void ToneStages::snap (const Values& values) noexcept
{
    last = targetsFor (values);
    brilloShelf.setCoefficients (brilloShelf.designFor (values.brilloDb));
}

// Per chunk, stage by stage: the idle test, and the memories a stage going idle clears once.
ToneStages::Activity ToneStages::updateActivity (const Targets& targets) noexcept
{
    const bool cuerpoOn = ! isIdle (targets.cuerpoDb, last.cuerpoDb);
    if (! cuerpoOn && wasActive.cuerpo)
        clearBands (cuerpoBands);
    wasActive.cuerpo = cuerpoOn;

    const bool maderaOn = prepared && ! isIdle (targets.maderaDb, last.maderaDb);
    if (prepared && ! maderaOn && wasActive.madera)
    {
        clearBands (maderaBands);
        clearBands (maderaLowCompanions);
        clearBands (maderaMidCompanions);
        for (auto& filter : maderaDetectFilters)
            filter.reset();
    }
    if (prepared)
        wasActive.madera = maderaOn;

    const bool focoOn = ! isIdle (targets.focoDb, last.focoDb);
    if (! focoOn && wasActive.foco)
    {
        clearBands (focoBands);
        clearBands (focoCompanions);
    }
    wasActive.foco = focoOn;

    const bool brilloOn = ! isIdle (targets.brilloDb, last.brilloDb);
    if (! brilloOn && wasActive.brillo)
    {
        brilloShelf.clear();
        clearBands (brilloCompanions);
    }
    wasActive.brillo = brilloOn;

    return { cuerpoOn, maderaOn, focoOn, brilloOn };
}

void ToneStages::process (juce::AudioBuffer<float>& buffer, const Values& values) noexcept
{
    if (ChannelPair::of (buffer).isEmpty())
        return;

    const auto targets = targetsFor (values);
    const auto active = updateActivity (targets);

    // The shelf design (a pow and a sin/cos pair) is only redone when BRILLO moves: the shelf's
    // coefficients always hold the design for the previous chunk's value.
    auto shelfTarget = brilloShelf.getCoefficients();
    if (! exactlyEqual (targets.brilloDb, last.brilloDb))
        shelfTarget = brilloShelf.designFor (targets.brilloDb);

    if (active.cuerpo || active.madera || active.foco || active.brillo)
        run (buffer, targets, shelfTarget, active);

    brilloShelf.setCoefficients (shelfTarget);
    remember (targets);
}

void ToneStages::remember (const Targets& targets) noexcept
{
    const float maderaDb = prepared ? targets.maderaDb : last.maderaDb;
    last = targets;
    last.maderaDb = maderaDb;
}

// The active stages, both channels at once, in per-sample passes of a few filters each: a pass
// per filter is bound by the latency of its own recurrence, and one pass through the whole
// cascade by the time a sample takes to cross it (more than the processor keeps in flight).
void ToneStages::run (juce::AudioBuffer<float>& buffer, const Targets& to, const BrilloShelf::Coefficients& shelfTarget,
                      Activity active) noexcept
{
    const auto pair = ChannelPair::of (buffer);
    const int n = pair.samples;
    const Targets& from = last;

    // A value that does not move needs no interpolation (it would give the same number).
    const bool cuerpoRamps = ! exactlyEqual (from.cuerpoDb, to.cuerpoDb);
    const bool maderaRamps = ! exactlyEqual (from.maderaDb, to.maderaDb);
    const bool focoRamps = ! exactlyEqual (from.focoDb, to.focoDb) || ! exactlyEqual (from.focoCompanionDb, to.focoCompanionDb);
    const bool brilloCompanionRamps = ! exactlyEqual (from.brilloCompanionDb, to.brilloCompanionDb);

    // Local state, loaded once per chunk: it cannot alias the audio, so it stays in registers.
    SvfEqBandPair cuerpo (cuerpoBands), boost (maderaBands), lowCompanion (maderaLowCompanions),
        midCompanion (maderaMidCompanions), foco (focoBands), focoCompanion (focoCompanions),
        brilloCompanion (brilloCompanions);
    TptBandPassPair detect (maderaDetectFilters);
    auto detector = maderaDetector;
    BrilloShelf::Run shelf (brilloShelf, shelfTarget, n);

    // MADERA's gains are recomputed only when their dB value changes from the previous sample's.
    float cachedBoostDb = SvfEqBand::noCachedGainDb, boostGain = 1.0f;
    float cachedCompanionDb = SvfEqBand::noCachedGainDb, companionGain = 1.0f;

    // Loads and stores for a stereo or a mono run (channel 1's lane then carries silence).
    const auto load = [&] (auto stereo, int j) { return Float2::loadFrame<decltype (stereo)::value> (pair.x0, pair.x1, j); };
    const auto store = [&] (auto stereo, Float2 x, int j) { x.storeFrame<decltype (stereo)::value> (pair.x0, pair.x1, j); };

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
                const float dB = cuerpoRamps ? interpolate (from.cuerpoDb, to.cuerpoDb, j, n) : to.cuerpoDb;
                x = cuerpo.tickBell (x, cuerpo.gainFor (dB));
                store (stereo, x, j);
            }
            if constexpr (decltype (withMadera)::value)
            {
                const Float2 band = detect.tick (x);
                const float left = band.first();
                const float right = decltype (stereo)::value ? band.second() : left;
                maderaBoostGains[static_cast<size_t> (j - begin)] = (left + right) * 0.5f;
            }
        }
    };

    // MADERA's detector and the gains of its bands, in a loop of their own: the library calls for
    // the logarithm and the gains would make a filter loop save and restore its state around them.
    const auto gainPass = [&] (int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            const auto k = static_cast<size_t> (j - begin);
            const float maderaDb = maderaRamps ? interpolate (from.maderaDb, to.maderaDb, j, n) : to.maderaDb;
            const float companionDb = maderaDb > 0.0f ? maderaDb * maderaCompanionDbPerBoostDb : 0.0f;
            const float heldBackDb = maderaDb > 0.0f ? detector.process (maderaBoostGains[k], maderaDb) : 0.0f;

            const float boostDb = maderaDb + heldBackDb;
            if (! exactlyEqual (boostDb, cachedBoostDb))
            {
                cachedBoostDb = boostDb;
                boostGain = gainFromDbViaExp (boostDb);
            }
            if (! exactlyEqual (companionDb, cachedCompanionDb))
            {
                cachedCompanionDb = companionDb;
                companionGain = gainFromDbViaExp (companionDb);
            }
            maderaBoostGains[k] = boostGain;
            maderaCompanionGains[k] = companionGain;
        }
    };

    // MADERA's three bands.
    const auto maderaPass = [&] (auto stereo, int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            const auto k = static_cast<size_t> (j - begin);
            const float cut = maderaCompanionGains[k];
            const Float2 y = boost.tickBell (load (stereo, j), maderaBoostGains[k]);
            store (stereo, midCompanion.tickBell (lowCompanion.tickBell (y, cut), cut), j);
        }
    };

    // FOCO's two bands, BRILLO's shelf and companion band.
    const auto focoBrilloPass = [&] (auto stereo, auto withFoco, auto withBrillo, int begin, int end) {
        for (int j = begin; j < end; ++j)
        {
            Float2 x = load (stereo, j);

            if constexpr (decltype (withFoco)::value)
            {
                const float focoDb = focoRamps ? interpolate (from.focoDb, to.focoDb, j, n) : to.focoDb;
                const float companionDb =
                    focoRamps ? interpolate (from.focoCompanionDb, to.focoCompanionDb, j, n) : to.focoCompanionDb;
                x = foco.tickBell (x, foco.gainFor (focoDb));
                x = focoCompanion.tickBell (x, focoCompanion.gainFor (companionDb));
            }

            if constexpr (decltype (withBrillo)::value)
            {
                const Float2 y = shelf.tick (x, j);
                const float companionDb = brilloCompanionRamps
                                              ? interpolate (from.brilloCompanionDb, to.brilloCompanionDb, j, n)
                                              : to.brilloCompanionDb;
                x = brilloCompanion.tickBell (y, brilloCompanion.gainFor (companionDb));
            }

            store (stereo, x, j);
        }
    };

    pair.dispatch ([&] (auto stereo) {
        // In pieces no longer than the gain buffers (a chunk is only longer than prepared on the
        // chain's reduced path); sample indices stay those of the whole chunk.
        const int piece = juce::jmax (1, static_cast<int> (maderaBoostGains.size()));
        for (int begin = 0; begin < n; begin += piece)
        {
            const int end = juce::jmin (n, begin + piece);
            withFlags (active.cuerpo, active.madera, [&] (auto withCuerpo, auto withMadera)
                      { detectionPass (stereo, withCuerpo, withMadera, begin, end); });

            if (active.madera)
            {
                gainPass (begin, end);
                maderaPass (stereo, begin, end);
            }

            withFlags (active.foco, active.brillo, [&] (auto withFoco, auto withBrillo)
                      { focoBrilloPass (stereo, withFoco, withBrillo, begin, end); });
        }
    });

    // Back into the members, for the stages that ran (a mono run leaves channel 1's state alone).
    const int channels = pair.channels;
    if (active.cuerpo)
        cuerpo.storeTo (cuerpoBands, channels);
    if (active.madera)
    {
        boost.storeTo (maderaBands, channels);
        lowCompanion.storeTo (maderaLowCompanions, channels);
        midCompanion.storeTo (maderaMidCompanions, channels);
        detect.storeTo (maderaDetectFilters, channels);
        maderaDetector = detector;
    }
    if (active.foco)
    {
        foco.storeTo (focoBands, channels);
        focoCompanion.storeTo (focoCompanions, channels);
    }
    if (active.brillo)
    {
        brilloCompanion.storeTo (brilloCompanions, channels);
        shelf.storeTo (brilloShelf, channels);
    }
}
