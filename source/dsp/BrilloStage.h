#pragma once

#include "dsp/BrilloShelf.h"
#include "dsp/ChainSettings.h"
#include "dsp/Float2.h"
#include "dsp/StageSpec.h"
#include "dsp/SvfEqBand.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/ToneStageBase.h"

#include <array>

namespace veranto
{
/** BRILLO (brilliance): a high shelf at 9 kHz (BrilloShelf). A boost also cuts 6.6 kHz (a bell,
    Q 0.92) by 3 dB at +15 dB, in proportion; a cut is the shelf alone. Runs inside the tone
    stages' last per-sample pass, with FOCO (see ToneStages).
*/
class BrilloStage : public ToneStageBase<BrilloStage>
{
public:
    static constexpr float ChainSettings::*setting = &ChainSettings::brilloDb;

    // Places the shelf and designs the companion band for the rate.
    void prepare (const StageSpec& spec) noexcept;

    // The next chunk starts at dB, without a ramp: the shelf is designed for it.
    void snap (float dB) noexcept;

    // Starts a chunk at dB; returns whether the stage runs in it. Designs the shelf for dB when
    // the value has moved (a pow and a sin/cos pair: only then).
    bool start (float dB) noexcept;

    // The companion cut that comes with a boost of dB: -3 dB at +15, nothing for a cut.
    static float companionDb (float dB) noexcept
    {
        return dB > 0.0f ? (dB / fullBoostDb) * companionAtFullBoostDb : 0.0f;
    }

    // The shelf and the companion band for a run of samples, held in registers; the shelf's
    // coefficients move across the chunk from the previous chunk's design to this one's.
    struct Run
    {
        BrilloShelf::Run shelf;
        SvfEqBandPair companion;
        Ramp companionRamp;

        // Sample j of the chunk.
        Float2 tick (Float2 x, int j) noexcept
        {
            const Float2 y = shelf.tick (x, j);
            return companion.tickBell (y, companion.gainFor (companionRamp.at (j)));
        }
    };

    Run run (int samples) const noexcept
    {
        return { BrilloShelf::Run (shelf, shelfTarget, samples), SvfEqBandPair (companions),
                 ramp (samples, companionDb) };
    }

    void store (const Run& finished, int channels) noexcept
    {
        finished.companion.storeTo (companions, channels);
        finished.shelf.storeTo (shelf, channels);
    }

    // Ends the chunk: the shelf keeps this chunk's design, run or not.
    void finish() noexcept;

private:
    static constexpr float fullBoostDb = 15.0f;
    static constexpr float companionAtFullBoostDb = -3.0f;

    friend class ToneStageBase<BrilloStage>;
    void resetFilters() noexcept;

    BrilloShelf shelf;
    BrilloShelf::Coefficients shelfTarget {}; // the design for this chunk's value
    std::array<SvfEqBand, 2> companions;
};
} // namespace veranto
