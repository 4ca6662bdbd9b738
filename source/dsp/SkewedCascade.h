#pragma once

#include "dsp/Float2.h"

#include <algorithm>
#include <utility>

namespace veranto
{
/** Runs a cascade of filter stages over a run of samples of a channel pair, one sample at a time
    through the whole cascade, where some stages are two sections of the cascade side by side in
    Float4 lanes (SvfSectionPair, BiquadSectionPair): the leading section works on sample j while
    the trailing one works on sample j - 1, so one operation serves both. Each section still
    sees its own input samples in order, so every sample comes out exactly as from the sections
    run one after the other.

    A stage has
        static constexpr int lag;           0 for a stage on one sample, 1 for a section pair
        Float2 tick (Float2 x, int j);      sample j in, sample j - lag out
    and a section pair also
        void lead (Float2 x, int j);        j = 0: the leading section alone (the trailing one
                                            has nothing to work on yet)
        Float2 trail (int j);               j = one past the last sample: the trailing section
                                            alone, on sample j - 1

    load (int j) gives input sample j (a frame of both channels); store (Float2 y, int j) takes
    output sample j. Sample j is loaded before any output sample at or after j is stored, so the
    run may work in place.
*/
namespace SkewedCascade
{
// No stage: the sample passes on unchanged (a section pair with nothing between its sections).
struct NoStage
{
    static constexpr int lag = 0;
    Float2 tick (Float2 x, int) noexcept { return x; }
};

// A stage on one sample at a time, from a function Float2 (Float2 x, int j).
template <typename Function>
struct SameSample
{
    static constexpr int lag = 0;
    Function function;
    Float2 tick (Float2 x, int j) noexcept { return function (x, j); }
};

template <typename Function>
SameSample<Function> sameSample (Function function) noexcept
{
    return { std::move (function) };
}

namespace detail
{
// Sample j (valid: within the run) entering the remaining stages, at the start or end of the run,
// where section pairs may have only one of their sections at work.
template <typename Store>
void edgeStep (int j, bool valid, Float2 x, int, Store& store) noexcept
{
    if (valid)
        store (x, j);
}

template <typename Store, typename Stage, typename... Rest>
void edgeStep (int j, bool valid, Float2 x, int samples, Store& store, Stage& stage, Rest&... rest) noexcept
{
    if constexpr (Stage::lag == 0)
    {
        if (valid)
            x = stage.tick (x, j);
        edgeStep (j, valid, x, samples, store, rest...);
    }
    else
    {
        const bool previousValid = j >= 1 && j - 1 < samples;
        if (valid && previousValid)
            x = stage.tick (x, j);
        else if (valid)
            stage.lead (x, j);
        else if (previousValid)
            x = stage.trail (j);
        edgeStep (j - 1, previousValid, x, samples, store, rest...);
    }
}
} // namespace detail

template <typename Load, typename Store, typename... Stages>
void run (int samples, Load&& load, Store&& store, Stages&... stages) noexcept
{
    constexpr int totalLag = (0 + ... + Stages::lag);
    const auto edge = [&] (int j)
    {
        const bool valid = j < samples;
        detail::edgeStep (j, valid, valid ? load (j) : Float2::broadcast (0.0f), samples, store, stages...);
    };

    // j: the sample entering the first stage. All stages are at work on samples of the run from
    // j = totalLag to j = samples - 1.
    for (int j = 0; j < totalLag; ++j)
        edge (j);
    for (int j = totalLag; j < samples; ++j)
    {
        Float2 x = load (j);
        int k = j;
        ((x = stages.tick (x, k), k -= Stages::lag), ...);
        store (x, k);
    }
    for (int j = std::max (totalLag, samples); j < samples + totalLag; ++j)
        edge (j);
}
} // namespace SkewedCascade
} // namespace veranto
