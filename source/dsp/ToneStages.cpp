#include "dsp/ToneStages.h"

#include "dsp/Float2.h"

#include <algorithm>
#include <type_traits>

namespace veranto
{
namespace
{
// Where a stage stands in the running order.
template <typename Stage, std::size_t position = 0>
constexpr std::size_t positionOf() noexcept
{
    if constexpr (std::is_same_v<std::tuple_element_t<position, ToneStages::Stages>, Stage>)
        return position;
    else
        return positionOf<Stage, position + 1>();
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

void ToneStages::prepare (const StageSpec& spec)
{
    forEachStage ([&] (auto& stage) { stage.prepare (spec); });
}

void ToneStages::reset() noexcept
{
    forEachStage ([] (auto& stage) { stage.reset(); });
}

void ToneStages::snap (const ChainSettings& values) noexcept
{
    forEachStage ([&] (auto& stage) { stage.snap (values.*stage.setting); });
}

void ToneStages::process (ChannelPair audio, const ChainSettings& values) noexcept
{
    if (audio.isEmpty())
        return;

    Active active {};
    std::size_t next = 0;
    forEachStage ([&] (auto& stage) { active[next++] = stage.start (values.*stage.setting); });
    if (std::any_of (active.begin(), active.end(), [] (bool runs) { return runs; }))
        run (audio, active);

    forEachStage ([] (auto& stage) { stage.finish(); });
}

// The fused passes: CUERPO with the band MADERA's detector listens to; MADERA's detector and
// gains; MADERA's bands; FOCO with BRILLO. A pass per filter would be bound by the latency of its
// own recurrence, one pass through the whole cascade by the time a sample takes to cross it.
void ToneStages::run (ChannelPair audio, Active active) noexcept
{
    const int n = audio.samples;

    // Local state, loaded once per chunk: it cannot alias the audio, so it stays in registers.
    auto cuerpoRun = std::get<CuerpoStage> (stages).run (n);
    auto maderaRun = std::get<MaderaStage> (stages).run (n);
    auto focoRun = std::get<FocoStage> (stages).run (n);
    auto brilloRun = std::get<BrilloStage> (stages).run (n);
    const auto& madera = std::get<MaderaStage> (stages);
    const bool cuerpoOn = active[positionOf<CuerpoStage>()], maderaOn = active[positionOf<MaderaStage>()];
    const bool focoOn = active[positionOf<FocoStage>()], brilloOn = active[positionOf<BrilloStage>()];

    // The passes take the channel count and the controls in use as compile-time flags: a test per
    // sample inside these loops costs as much as a filter. A mono run carries silence in
    // channel 1's lane.
    audio.dispatch (
        [&] (auto stereo)
        {
            constexpr bool both = decltype (stereo)::value;
            const auto load = [&] (int j) { return Float2::loadFrame<both> (audio.x0, audio.x1, j); };
            const auto store = [&] (Float2 x, int j) { x.storeFrame<both> (audio.x0, audio.x1, j); };

            // CUERPO, and the 400 Hz band MADERA's detector listens to (parked in MADERA's gain
            // buffer until the detector has read it).
            const auto detectionPass = [&] (auto withCuerpo, auto withMadera, int begin, int end)
            {
                for (int j = begin; j < end; ++j)
                {
                    Float2 x = load (j);
                    if constexpr (decltype (withCuerpo)::value)
                    {
                        x = cuerpoRun.tick (x, j);
                        store (x, j);
                    }
                    if constexpr (decltype (withMadera)::value)
                        maderaRun.template listen<both> (x, j, j - begin);
                }
            };

            const auto maderaPass = [&] (int begin, int end)
            {
                for (int j = begin; j < end; ++j)
                    store (maderaRun.tick (load (j), j - begin), j);
            };

            const auto focoBrilloPass = [&] (auto withFoco, auto withBrillo, int begin, int end)
            {
                for (int j = begin; j < end; ++j)
                {
                    Float2 x = load (j);
                    if constexpr (decltype (withFoco)::value)
                        x = focoRun.tick (x, j);
                    if constexpr (decltype (withBrillo)::value)
                        x = brilloRun.tick (x, j);
                    store (x, j);
                }
            };

            // In pieces no longer than MADERA's gain buffers (a chunk longer than prepared); sample
            // indices stay those of the whole chunk.
            const int piece = madera.pieceLength();
            for (int begin = 0; begin < n; begin += piece)
            {
                const int end = std::min (n, begin + piece);
                withFlags (cuerpoOn, maderaOn,
                           [&] (auto withCuerpo, auto withMadera)
                           { detectionPass (withCuerpo, withMadera, begin, end); });

                // MADERA's detector has a loop of its own: the library calls for its logarithm and the
                // gains would make a filter loop save and restore its state around them.
                if (maderaOn)
                {
                    maderaRun.computeGains (begin, end);
                    maderaPass (begin, end);
                }

                withFlags (focoOn, brilloOn,
                           [&] (auto withFoco, auto withBrillo) { focoBrilloPass (withFoco, withBrillo, begin, end); });
            }
        });

    // Back into the stages that ran (a mono run leaves channel 1's state alone).
    storeRuns (std::tie (cuerpoRun, maderaRun, focoRun, brilloRun), active, audio.channels,
               std::make_index_sequence<count> {});
}
} // namespace veranto
