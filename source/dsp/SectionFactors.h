#pragma once

#include "dsp/Float2.h"
#include "dsp/Float4.h"

namespace veranto
{
/** Where a section pair (SvfSectionPair) takes its two bands' gain factors from: the same on
    every sample, or one per sample of the chunk. at (leadingSample, trailingSample) gives the
    leading band's factor in lanes 0-1 and the trailing band's in lanes 2-3.
*/
namespace SectionFactors
{
struct Constant
{
    Float4 value;

    static Constant of (float leading, float trailing) noexcept
    {
        return { Float4::fromHalves (Float2::broadcast (leading), Float2::broadcast (trailing)) };
    }

    Float4 at (int, int) const noexcept { return value; }
};

struct PerSample
{
    const float* leading;
    const float* trailing;

    Float4 at (int leadingSample, int trailingSample) const noexcept
    {
        return Float4::fromHalves (Float2::broadcast (leading[leadingSample]),
                                   Float2::broadcast (trailing[trailingSample]));
    }
};
} // namespace SectionFactors
} // namespace veranto
