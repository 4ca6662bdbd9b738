#include "dsp/ToneStages.h"

#include "dsp/Float2.h"

#include <algorithm>
#include <type_traits>

namespace veranto
{
namespace
{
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
    cuerpo.prepare (spec);
    madera.prepare (spec);
    foco.prepare (spec);
    brillo.prepare (spec);
}

void ToneStages::reset() noexcept
{
    cuerpo.reset();
    madera.reset();
    foco.reset();
    brillo.reset();
}

void ToneStages::snap (const Values& values) noexcept
{
    cuerpo.snap (values.cuerpoDb);
    madera.snap (values.maderaDb);
    foco.snap (values.focoDb);
    brillo.snap (values.brilloDb);
}

void ToneStages::process (ChannelPair audio, const Values& values) noexcept
{
    if (audio.isEmpty())
        return;

    const Active active { cuerpo.start (values.cuerpoDb), madera.start (values.maderaDb), foco.start (values.focoDb),
                          brillo.start (values.brilloDb) };
    if (active.cuerpo || active.madera || active.foco || active.brillo)
        run (audio, active);

    cuerpo.finish();
    madera.finish();
    foco.finish();
    brillo.finish();
}

void ToneStages::run (ChannelPair audio, Active active) noexcept
{
    const int n = audio.samples;

    // Local state, loaded once per chunk: it cannot alias the audio, so it stays in registers.
    auto cuerpoRun = cuerpo.run (n);
    auto maderaRun = madera.run (n);
    auto focoRun = foco.run (n);
    auto brilloRun = brillo.run (n);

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
                withFlags (active.cuerpo, active.madera,
                           [&] (auto withCuerpo, auto withMadera)
                           { detectionPass (withCuerpo, withMadera, begin, end); });

                // MADERA's detector has a loop of its own: the library calls for its logarithm and the
                // gains would make a filter loop save and restore its state around them.
                if (active.madera)
                {
                    maderaRun.computeGains (begin, end);
                    maderaPass (begin, end);
                }

                withFlags (active.foco, active.brillo,
                           [&] (auto withFoco, auto withBrillo) { focoBrilloPass (withFoco, withBrillo, begin, end); });
            }
        });

    // Back into the stages that ran (a mono run leaves channel 1's state alone).
    const int channels = audio.channels;
    if (active.cuerpo)
        cuerpo.store (cuerpoRun, channels);
    if (active.madera)
        madera.store (maderaRun, channels);
    if (active.foco)
        foco.store (focoRun, channels);
    if (active.brillo)
        brillo.store (brilloRun, channels);
}
} // namespace veranto
