#pragma once

#include "dsp/Float2.h"
#include "dsp/SvfEqBand.h"

#include <array>

namespace veranto
{
// The channel-0 and channel-1 bands of one EQ stage run as one: both are designed alike and
// always get the same gain, so a pair costs the instructions of one band. Loaded from the two
// bands at the start of a run of samples and stored back at its end.
struct SvfEqBandPair
{
    Float2 g, kPlusG, d, s1, s2;
    float k;
    bool shelf;
    SvfEqBand gains; // channel 0's gain cache; gains depend on the dB value alone

    SvfEqBandPair (const SvfEqBand& left, const SvfEqBand& right) noexcept
        : g (Float2::broadcast (left.g))
        , kPlusG (Float2::broadcast (left.kPlusG))
        , d (Float2::broadcast (left.d))
        , s1 (Float2::of (left.s1, right.s1))
        , s2 (Float2::of (left.s2, right.s2))
        , k (left.k)
        , shelf (left.shape == SvfEqBand::Shape::lowShelf)
        , gains (left)
    {
    }

    explicit SvfEqBandPair (const std::array<SvfEqBand, 2>& bands) noexcept
        : SvfEqBandPair (bands[0], bands[1])
    {
    }

    // Writes the memories back: both channels, or channel 0 alone for a mono run (channel 1's
    // band has not been run then and keeps its state).
    void storeTo (SvfEqBand& left, SvfEqBand& right, int channels) const noexcept
    {
        left.s1 = s1.first();
        left.s2 = s2.first();
        left.cachedGainDb = gains.cachedGainDb;
        left.cachedGain = gains.cachedGain;
        if (channels > 1)
        {
            right.s1 = s1.second();
            right.s2 = s2.second();
            right.cachedGainDb = gains.cachedGainDb;
            right.cachedGain = gains.cachedGain;
        }
    }

    void storeTo (std::array<SvfEqBand, 2>& bands, int channels) const noexcept
    {
        storeTo (bands[0], bands[1], channels);
    }

    float gainFor (float dB) noexcept { return gains.gainFor (dB); }

    // Both channels through the band with linear gain G: SvfEqBand::tick lane by lane.
    Float2 tick (Float2 x, float gain) noexcept { return shelf ? tickShelf (x, gain) : tickBell (x, gain); }

    // tick for a band known to be a bell, or known to be a low shelf: no test per sample.
    Float2 tickBell (Float2 x, float gain) noexcept
    {
        Float2 bp, lp;
        SvfEqBand::step (x, s1, s2, g, kPlusG, d, bp, lp);
        return x + Float2::broadcast ((gain - 1.0f) * k) * bp;
    }

    Float2 tickShelf (Float2 x, float gain) noexcept
    {
        Float2 bp, lp;
        SvfEqBand::step (x, s1, s2, g, kPlusG, d, bp, lp);
        return x + Float2::broadcast (gain - 1.0f) * lp;
    }
};
} // namespace veranto
