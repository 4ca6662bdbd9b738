#pragma once

#include "dsp/Float2.h"
#include "dsp/TptBandPass.h"

#include <array>

namespace veranto
{
// The channel-0 and channel-1 detection band-passes run as one (both are designed alike).
struct TptBandPassPair
{
    Float2 g, gr2, h, s1, s2;

    explicit TptBandPassPair (const std::array<TptBandPass, 2>& filters) noexcept
        : g (Float2::broadcast (filters[0].g))
        , gr2 (Float2::broadcast (filters[0].g + filters[0].r2))
        , h (Float2::broadcast (filters[0].h))
        , s1 (Float2::of (filters[0].s1, filters[1].s1))
        , s2 (Float2::of (filters[0].s2, filters[1].s2))
    {
    }

    // Channel 1's filter is left alone after a mono run.
    void storeTo (std::array<TptBandPass, 2>& filters, int channels) const noexcept
    {
        filters[0].s1 = s1.first();
        filters[0].s2 = s2.first();
        if (channels > 1)
        {
            filters[1].s1 = s1.second();
            filters[1].s2 = s2.second();
        }
    }

    Float2 tick (Float2 x) noexcept { return TptBandPass::step (x, s1, s2, g, gr2, h); }
};
} // namespace veranto
