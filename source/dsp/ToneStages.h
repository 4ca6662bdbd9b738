#pragma once

#include "dsp/BrilloStage.h"
#include "dsp/ChannelPair.h"
#include "dsp/CuerpoStage.h"
#include "dsp/FocoStage.h"
#include "dsp/MaderaStage.h"
#include "dsp/StageSpec.h"

namespace veranto
{
/** The four tone controls, run in this order: CUERPO, MADERA, FOCO, BRILLO (each a class of its
    own). Each receives the chain's smoothed value at the end of the chunk and moves there sample
    by sample from the previous chunk's value. A control at 0 dB now and in the previous chunk
    does no work; its filters are cleared once when it goes idle.

    They run in per-sample passes of a few filters each, a pass per filter being bound by the
    latency of its own recurrence and one pass through the whole cascade by the time a sample
    takes to cross it: CUERPO with the band MADERA's detector listens to; MADERA's detector and
    gains; MADERA's bands; FOCO with BRILLO.
*/
class ToneStages
{
public:
    // The controls' values for one chunk, in dB.
    struct Values
    {
        float cuerpoDb = 0.0f;
        float maderaDb = 0.0f;
        float focoDb = 0.0f;
        float brilloDb = 0.0f;
    };

    // Designs every band for the rate; maxBlockSize sizes MADERA's gain buffers (allocates).
    void prepare (const StageSpec& spec);

    // Clears every filter memory and MADERA's detector; every control counts as active again.
    void reset() noexcept;

    // The next chunk starts at these values, without ramps.
    void snap (const Values& values) noexcept;

    // In place, the controls moving to values across the chunk.
    void process (ChannelPair audio, const Values& values) noexcept;

private:
    // Which controls run in a chunk.
    struct Active
    {
        bool cuerpo, madera, foco, brillo;
    };

    void run (ChannelPair audio, Active active) noexcept;

    CuerpoStage cuerpo;
    MaderaStage madera;
    FocoStage foco;
    BrilloStage brillo;
};
} // namespace veranto
