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
// The ChainSettings field each stage of a tuple follows, in the tuple's order.
template <typename Tuple>
struct settingsFollowedBy;

template <typename... Stage>
struct settingsFollowedBy<std::tuple<Stage...>>
{
    static constexpr std::array<float ChainSettings::*, sizeof...(Stage)> value { Stage::setting... };
};

/** The tone stages (CUERPO, MADERA, FOCO, BRILLO), each moving sample by sample from the
    previous chunk's value to the chain's smoothed one; a stage at 0 dB now and before does no
    work. They run fused into a few per-sample passes, each short enough that its recurrences
    overlap instead of waiting on one another (see run()).
*/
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
