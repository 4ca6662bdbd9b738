#pragma once

#include "dsp/Float2.h"
#include "dsp/Float4.h"
#include "dsp/SkewedCascade.h"
#include "dsp/SvfEqBand.h"

#include <array>
#include <cstddef>

namespace veranto
{
/** Two EQ bands of a cascade, each for a channel pair, run as one stage of a SkewedCascade: the
    leading band in Float4 lanes 0-1 on sample j, the trailing band in lanes 2-3 on sample
    j - 1, one operation serving both. Each lane does exactly SvfEqBand::tick's arithmetic.

    The bands' gain factors (for a bell (G - 1) k, for a low shelf G - 1, G the linear gain) come
    from Factors:
        Float4 at (int leadingSample, int trailingSample)  both factors, lanes as above
    Between is a stage on one sample run on the leading band's output before the trailing band
    takes it (a section of another kind between the two in the cascade), or nothing.
*/
template <SvfEqBand::Shape leadingShape, SvfEqBand::Shape trailingShape, typename Factors,
          typename Between = SkewedCascade::NoElement>
class SvfSectionPair
{
public:
    static constexpr int lag = 1;

    // The bands' designs and memories; channel 1's stay alone after a mono run.
    SvfSectionPair (const std::array<SvfEqBand, 2>& leading, const std::array<SvfEqBand, 2>& trailing, Factors f,
                    Between between = {}) noexcept
        : g (Float4::fromHalves (Float2::broadcast (leading[0].g), Float2::broadcast (trailing[0].g)))
        , kPlusG (Float4::fromHalves (Float2::broadcast (leading[0].kPlusG), Float2::broadcast (trailing[0].kPlusG)))
        , d (Float4::fromHalves (Float2::broadcast (leading[0].d), Float2::broadcast (trailing[0].d)))
        , s1 (Float4::of (leading[0].s1, leading[1].s1, trailing[0].s1, trailing[1].s1))
        , s2 (Float4::of (leading[0].s2, leading[1].s2, trailing[0].s2, trailing[1].s2))
        , factors (f)
        , betweenStage (between)
    {
    }

    void storeTo (std::array<SvfEqBand, 2>& leading, std::array<SvfEqBand, 2>& trailing, int channels) const noexcept
    {
        float m1[4], m2[4];
        s1.store (m1);
        s2.store (m2);
        for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
        {
            leading[c].s1 = m1[c];
            leading[c].s2 = m2[c];
            trailing[c].s1 = m1[2 + c];
            trailing[c].s2 = m2[2 + c];
        }
    }

    Float2 tick (Float2 x, int j) noexcept
    {
        const Float4 y = step (Float4::fromHalves (x, betweenStage.tick (carried, j - 1)), factors.at (j, j - 1));
        carried = y.low();
        return y.high();
    }

    void lead (Float2 x, int j) noexcept
    {
        const Float4 m1 = s1, m2 = s2;
        carried = step (Float4::fromHalves (x, x), factors.at (j, j)).low();
        s1 = Float4::lowAndHigh (s1, m1);
        s2 = Float4::lowAndHigh (s2, m2);
    }

    Float2 trail (int j) noexcept
    {
        const Float4 m1 = s1, m2 = s2;
        const Float2 x = betweenStage.tick (carried, j - 1);
        const Float4 y = step (Float4::fromHalves (x, x), factors.at (j - 1, j - 1));
        s1 = Float4::lowAndHigh (m1, s1);
        s2 = Float4::lowAndHigh (m2, s2);
        return y.high();
    }

private:
    Float4 step (Float4 x, Float4 factor) noexcept
    {
        Float4 bp, lp;
        SvfEqBand::step (x, s1, s2, g, kPlusG, d, bp, lp);
        if constexpr (leadingShape == trailingShape)
            return x + factor * (leadingShape == SvfEqBand::Shape::lowShelf ? lp : bp);
        else if constexpr (leadingShape == SvfEqBand::Shape::lowShelf)
            return x + factor * Float4::lowAndHigh (lp, bp);
        else
            return x + factor * Float4::lowAndHigh (bp, lp);
    }

    Float4 g, kPlusG, d, s1, s2;
    Factors factors;
    Between betweenStage;
    Float2 carried = Float2::broadcast (0.0f); // the leading band's output for the trailing one
};
} // namespace veranto
