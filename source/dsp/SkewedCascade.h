#pragma once

#include "dsp/Float2.h"

#include <algorithm>
#include <utility>

namespace veranto
{
/** Runs a cascade of filter elements over a run of samples of a channel pair, one sample at a
    time through the whole cascade, where an element may be two sections side by side in Float4
    lanes (SvfSectionPair, BiquadSectionPair): the leading section works on sample j while the
    trailing one works on sample j - 1, so one operation serves both, and every sample comes out
    exactly as from the sections run one after the other.

    An element has `static constexpr int lag` (0 on one sample, 1 for a section pair) and
    `Float2 tick (Float2 x, int j)` (sample j in, sample j - lag out); a section pair also
    `lead (x, 0)` (the leading section alone) and `trail (j)` (the trailing one alone, past the
    end). load (j) gives input sample j and store (y, j) takes output sample j; sample j is loaded
    before any output at or after j is stored, so the run may work in place.
*/
namespace SkewedCascade
{
// No element: the sample passes on unchanged (a section pair with nothing between its sections).
struct NoElement
{
    static constexpr int lag = 0;
    Float2 tick (Float2 x, int) noexcept { return x; }
};

// A element on one sample at a time, from a function Float2 (Float2 x, int j).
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
// Sample j (valid: within the run) entering the remaining elements, at the start or end of the run,
// where section pairs may have only one of their sections at work.
template <typename Store>
void edgeStep (int j, bool valid, Float2 x, int, Store& store) noexcept
{
    if (valid)
        store (x, j);
}

template <typename Store, typename Element, typename... Rest>
void edgeStep (int j, bool valid, Float2 x, int samples, Store& store, Element& element, Rest&... rest) noexcept
{
    if constexpr (Element::lag == 0)
    {
        if (valid)
            x = element.tick (x, j);
        edgeStep (j, valid, x, samples, store, rest...);
    }
    else
    {
        const bool previousValid = j >= 1 && j - 1 < samples;
        if (valid && previousValid)
            x = element.tick (x, j);
        else if (valid)
            element.lead (x, j);
        else if (previousValid)
            x = element.trail (j);
        edgeStep (j - 1, previousValid, x, samples, store, rest...);
    }
}
} // namespace detail

template <typename Load, typename Store, typename... Elements>
void run (int samples, Load&& load, Store&& store, Elements&... elements) noexcept
{
    constexpr int totalLag = (0 + ... + Elements::lag);
    const auto edge = [&] (int j)
    {
        const bool valid = j < samples;
        detail::edgeStep (j, valid, valid ? load (j) : Float2::broadcast (0.0f), samples, store, elements...);
    };

    // j: the sample entering the first element. All elements are at work on samples of the run from
    // j = totalLag to j = samples - 1.
    for (int j = 0; j < totalLag; ++j)
        edge (j);
    for (int j = totalLag; j < samples; ++j)
    {
        Float2 x = load (j);
        int k = j;
        ((x = elements.tick (x, k), k -= Elements::lag), ...);
        store (x, k);
    }
    for (int j = std::max (totalLag, samples); j < samples + totalLag; ++j)
        edge (j);
}
} // namespace SkewedCascade
} // namespace veranto
