#pragma once

#include "dsp/BrilloStage.h"
#include "dsp/ChannelPair.h"
#include "dsp/CuerpoStage.h"
#include "dsp/FocoStage.h"
#include "dsp/MaderaStage.h"
#include "dsp/StageSpec.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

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
template <typename Tuple>
struct settingsFollowedBy;

template <typename... Stage>
struct settingsFollowedBy<std::tuple<Stage...>>
{
    static constexpr std::array<float ChainSettings::*, sizeof...(Stage)> value { Stage::setting... };
};

class ToneStages
{
public:
    // The stages in running order. A new tone control adds its stage here, and its samples to
    // the fused passes in run().
    using Stages = std::tuple<CuerpoStage, MaderaStage, FocoStage, BrilloStage>;
    static constexpr std::size_t count = std::tuple_size_v<Stages>;

    // The setting each stage follows, in running order.
    static constexpr auto settings = settingsFollowedBy<Stages>::value;

    // Designs every band for the rate; maxBlockSize sizes MADERA's gain buffers (allocates).
    void prepare (const StageSpec& spec);

    // Clears every filter memory and MADERA's detector; every control counts as active again.
    void reset() noexcept;

    // The next chunk starts at these settings, without ramps.
    void snap (const ChainSettings& values) noexcept;

    // In place, the controls moving to values across the chunk.
    void process (ChannelPair audio, const ChainSettings& values) noexcept;

private:
    // Which stages run in a chunk, in running order.
    using Active = std::array<bool, count>;

    template <typename Function>
    void forEachStage (Function&& function) noexcept
    {
        std::apply ([&] (auto&... stage) { (function (stage), ...); }, stages);
    }

    void run (ChannelPair audio, Active active) noexcept;

    // Each run back into its stage, if the stage ran.
    template <typename Runs, std::size_t... stage>
    void storeRuns (const Runs& runs, const Active& active, int channels, std::index_sequence<stage...>) noexcept
    {
        ((active[stage] ? std::get<stage> (stages).store (std::get<stage> (runs), channels) : void()), ...);
    }

    Stages stages;
};
} // namespace veranto
