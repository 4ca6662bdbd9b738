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
/** FOCO (focus): a bell at 4 kHz, Q 1.41. A boost also cuts 8.8 kHz (Q 0.44) by 3 dB at +12 dB,
    in proportion; a cut is a plain bell. Runs inside the tone stages' last per-sample pass, with
    BRILLO (see ToneStages).
*/
class FocoStage : public ToneStageBase<FocoStage>
{
public:
    static constexpr float ChainSettings::*setting = &ChainSettings::focoDb;

    // Designs the bell and its companion for the rate.
    void prepare (const StageSpec& spec) noexcept;

    // The companion cut that comes with a boost of dB: -3 dB at +12, nothing for a cut.
    static float companionDb (float dB) noexcept
    {
        return dB > 0.0f ? (dB / fullBoostDb) * companionAtFullBoostDb : 0.0f;
    }

    // The bell and its companion for a run of samples, held in registers.
    struct Run
    {
        SvfEqBandPair bell, companion;
        Ramp ramp, companionRamp;

        // Sample j of the chunk.
        Float2 tick (Float2 x, int j) noexcept
        {
            const Float2 y = bell.tickBell (x, bell.gainFor (ramp.at (j)));
            return companion.tickBell (y, companion.gainFor (companionRamp.at (j)));
        }
    };

    Run run (int samples) const noexcept
    {
        return { SvfEqBandPair (bells), SvfEqBandPair (companions), ramp (samples), ramp (samples, companionDb) };
    }

    void store (const Run& finished, int channels) noexcept
    {
        finished.bell.storeTo (bells, channels);
        finished.companion.storeTo (companions, channels);
    }

private:
    static constexpr float fullBoostDb = 12.0f;
    static constexpr float companionAtFullBoostDb = -3.0f;

    friend class ToneStageBase<FocoStage>;
    void resetFilters() noexcept;

    std::array<SvfEqBand, 2> bells, companions;
};
} // namespace veranto
