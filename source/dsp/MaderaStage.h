#pragma once

#include "dsp/BandDetector.h"
#include "dsp/ChainSettings.h"
#include "dsp/Float2.h"
#include "dsp/StageSpec.h"
#include "dsp/SvfEqBand.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/ToneStageBase.h"
#include "dsp/TptBandPass.h"
#include "dsp/TptBandPassPair.h"

#include <algorithm>
#include <array>
#include <vector>

namespace veranto
{
/** MADERA (wood): a bell at 400 Hz, Q 0.92. A boost also cuts 150 Hz and 990 Hz (by 3.5 dB at
    +12 dB), and is held back by a band detector while the 400 Hz band stands above its own
    long-term level (by two thirds of the excess, never below 0 dB). A cut is a plain bell.
    Does nothing until prepared.

    It runs in three per-sample passes (see ToneStages): it listens to the 400 Hz band of the
    signal and follows its level inside the first pass, then turns the level into the bands'
    gains, then runs its three bands.
*/
class MaderaStage : public ToneStageBase<MaderaStage>
{
public:
    static constexpr float ChainSettings::*setting = &ChainSettings::maderaDb;

    // A boost of 12 dB cuts the companions by 3.5 dB, in proportion.
    static constexpr float companionDbPerBoostDb = -3.5f / 12.0f;

    // Designs the bands and the detection band-pass, prepares the detector and sizes the gain
    // buffers for maxBlockSize samples (allocates).
    void prepare (const StageSpec& spec);

    // Clears the filters and the detector (going idle leaves the detector where it stood).
    void reset() noexcept;

    // Starts a chunk at dB; returns whether the stage runs in it (never before it is prepared).
    bool start (float dB) noexcept { return prepared && ToneStageBase::start (dB); }

    // Ends the chunk; before it is prepared the stage keeps its value.
    void finish() noexcept
    {
        if (prepared)
            ToneStageBase::finish();
    }

    // The longest piece of a chunk a run handles at once (its gain buffers' length), at least 1.
    int pieceLength() const noexcept { return std::max (1, static_cast<int> (boostGains.size())); }

    // The stage for a run of samples, state held in registers; sample indices k are those of a
    // piece, j those of the chunk.
    struct Run
    {
        SvfEqBandPair boost, lowCompanion, midCompanion;
        TptBandPassPair detect;
        BandDetector detector;
        Ramp ramp;
        float* boostGains; // what the detector heard, then the boost's gain, per sample of a piece
        float* companionGains; // the companion cuts' gain, per sample of a piece
        // The boost's gain and the companions' come from the boost's and the low companion's gain
        // caches: recomputed only when their dB value changes.

        // Chunk sample j (piece sample k) into the detection: the 400 Hz band of the channels'
        // mean (filtered also while cutting), followed by the detector's level follower while
        // boosting. The envelope waits in the boost's gain buffer for computeGains.
        template <bool stereo>
        void listen (Float2 x, int j, int k) noexcept
        {
            const Float2 band = detect.tick (x);
            const float left = band.first();
            const float right = stereo ? band.second() : left;
            if (ramp.at (j) > 0.0f)
                boostGains[k] = detector.follow ((left + right) * 0.5f);
        }

        // The detector, and the bands' gains for samples [begin, end) of the chunk (one piece).
        void computeGains (int begin, int end) noexcept
        {
            if (! ramp.moving && ramp.to > 0.0f)
                computeSteadyBoostGains (end - begin);
            else
                computeAnyGains (begin, end);
        }

        // The same for a piece at one boost: the detector responds to every sample.
        void computeSteadyBoostGains (int samples) noexcept
        {
            const float maderaDb = ramp.to;
            const float companionDb = maderaDb * companionDbPerBoostDb;
            detector.respondToAll (boostGains, samples, maderaDb);
            for (int k = 0; k < samples; ++k)
                boostGains[k] = boost.gainFor (maderaDb + boostGains[k]);
            std::fill_n (companionGains, samples, lowCompanion.gainFor (companionDb));
        }

        void computeAnyGains (int begin, int end) noexcept
        {
            for (int j = begin; j < end; ++j)
            {
                const auto k = static_cast<size_t> (j - begin);
                const float maderaDb = ramp.at (j);
                const float companionDb = maderaDb > 0.0f ? maderaDb * companionDbPerBoostDb : 0.0f;
                const float heldBackDb = maderaDb > 0.0f ? detector.respond (boostGains[k], maderaDb) : 0.0f;

                boostGains[k] = boost.gainFor (maderaDb + heldBackDb);
                companionGains[k] = lowCompanion.gainFor (companionDb);
            }
        }

        // Sample j through the three bands, with the gains of piece sample k.
        Float2 tick (Float2 x, int k) noexcept
        {
            const float cut = companionGains[k];
            const Float2 y = boost.tickBell (x, boostGains[k]);
            return midCompanion.tickBell (lowCompanion.tickBell (y, cut), cut);
        }
    };

    // Inline, like everything a run does: a run whose address reached code out of sight could not
    // keep its state in registers.
    Run run (int samples) noexcept
    {
        return { SvfEqBandPair (boostBands),
                 SvfEqBandPair (lowCompanions),
                 SvfEqBandPair (midCompanions),
                 TptBandPassPair (detectFilters),
                 detector,
                 ramp (samples),
                 boostGains.data(),
                 companionGains.data() };
    }

    void store (const Run& finished, int channels) noexcept
    {
        finished.boost.storeTo (boostBands, channels);
        finished.lowCompanion.storeTo (lowCompanions, channels);
        finished.midCompanion.storeTo (midCompanions, channels);
        finished.detect.storeTo (detectFilters, channels);
        detector = finished.detector;
    }

private:
    friend class ToneStageBase<MaderaStage>;
    void resetFilters() noexcept;

    std::array<SvfEqBand, 2> boostBands, lowCompanions, midCompanions;
    std::array<TptBandPass, 2> detectFilters;
    BandDetector detector;
    std::vector<float> boostGains, companionGains; // maxBlockSize each
    bool prepared = false;
};
} // namespace veranto
