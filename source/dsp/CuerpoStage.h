#pragma once

#include "dsp/ChainSettings.h"
#include "dsp/Float2.h"
#include "dsp/StageSpec.h"
#include "dsp/SvfEqBand.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/ToneStageBase.h"

#include <array>

namespace veranto
{
/** CUERPO (body): a bell at 120 Hz, Q 0.92, boosting or cutting by the control's dB. Runs inside
    the tone stages' first per-sample pass (see ToneStages).
*/
class CuerpoStage : public ToneStageBase<CuerpoStage>
{
public:
    static constexpr float ChainSettings::*setting = &ChainSettings::cuerpoDb;

    // Designs the band for the rate.
    void prepare (const StageSpec& spec) noexcept;

    // The band for a run of samples, held in registers.
    struct Run
    {
        SvfEqBandPair band;
        Ramp ramp;

        // Sample j of the chunk.
        Float2 tick (Float2 x, int j) noexcept { return band.tickBell (x, band.gainFor (ramp.at (j))); }
    };

    Run run (int samples) const noexcept { return { SvfEqBandPair (bands), ramp (samples) }; }
    void store (const Run& finished, int channels) noexcept { finished.band.storeTo (bands, channels); }

private:
    friend class ToneStageBase<CuerpoStage>;
    void resetFilters() noexcept;

    std::array<SvfEqBand, 2> bands;
};
} // namespace veranto
