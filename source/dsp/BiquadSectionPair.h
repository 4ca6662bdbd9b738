#pragma once

#include "dsp/FilterSection.h"
#include "dsp/Float2.h"
#include "dsp/Float4.h"
#include "dsp/SkewedCascade.h"

#include <cstddef>

namespace veranto
{
/** Two biquad slots of high- and low-pass sections (FilterSection), each for a channel pair, run
    as one stage of a SkewedCascade: the leading biquad in Float4 lanes 0-1 on sample j, the
    trailing one in lanes 2-3 on sample j - 1. Each lane does exactly FilterSection's transposed
    direct form II arithmetic. Between is a stage on one sample run on the leading biquad's
    output before the trailing one takes it (a first-order section between the two), or nothing.
*/
template <typename Between = SkewedCascade::NoElement>
class BiquadSectionPair
{
public:
    static constexpr int lag = 1;

    // The slots' coefficients (b0, b1, b2, a1, a2) and memories.
    BiquadSectionPair (const FilterSection::Slot& leading, const FilterSection::Slot& trailing,
                       Between between = {}) noexcept
        : c0 (coefficient (leading, trailing, 0))
        , c1 (coefficient (leading, trailing, 1))
        , c2 (coefficient (leading, trailing, 2))
        , c3 (coefficient (leading, trailing, 3))
        , c4 (coefficient (leading, trailing, 4))
        , m0 (Float4::of (leading.s[0][0], leading.s[1][0], trailing.s[0][0], trailing.s[1][0]))
        , m1 (Float4::of (leading.s[0][1], leading.s[1][1], trailing.s[0][1], trailing.s[1][1]))
        , betweenStage (between)
    {
    }

    // The memories back; channel 1's stay alone after a mono run.
    void storeTo (FilterSection::Slot& leading, FilterSection::Slot& trailing, int channels) const noexcept
    {
        float first[4], second[4];
        m0.store (first);
        m1.store (second);
        for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
        {
            leading.s[c] = { first[c], second[c] };
            trailing.s[c] = { first[2 + c], second[2 + c] };
        }
    }

    Float2 tick (Float2 x, int j) noexcept
    {
        const Float4 y = step (Float4::fromHalves (x, betweenStage.tick (carried, j - 1)));
        carried = y.low();
        return y.high();
    }

    void lead (Float2 x, int) noexcept
    {
        const Float4 first = m0, second = m1;
        carried = step (Float4::fromHalves (x, x)).low();
        m0 = Float4::lowAndHigh (m0, first);
        m1 = Float4::lowAndHigh (m1, second);
    }

    Float2 trail (int j) noexcept
    {
        const Float4 first = m0, second = m1;
        const Float2 x = betweenStage.tick (carried, j - 1);
        const Float4 y = step (Float4::fromHalves (x, x));
        m0 = Float4::lowAndHigh (first, m0);
        m1 = Float4::lowAndHigh (second, m1);
        return y.high();
    }

private:
    static Float4 coefficient (const FilterSection::Slot& leading, const FilterSection::Slot& trailing,
                               size_t i) noexcept
    {
        return Float4::fromHalves (Float2::broadcast (leading.c[i]), Float2::broadcast (trailing.c[i]));
    }

    // FilterSection::SlotRun::biquad, lane by lane.
    Float4 step (Float4 x) noexcept
    {
        const Float4 y = (x * c0) + m0;
        m0 = (x * c1) - (y * c3) + m1;
        m1 = (x * c2) - (y * c4);
        return y;
    }

    Float4 c0, c1, c2, c3, c4, m0, m1;
    Between betweenStage;
    Float2 carried = Float2::broadcast (0.0f); // the leading biquad's output for the trailing one
};
} // namespace veranto
