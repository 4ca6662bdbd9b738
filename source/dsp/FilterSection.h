#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/Float2.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace veranto
{
// One ready-designed high- or low-pass section (orders 1 to 4), with separate state for
// channel 0 and channel 1. Used by the chain's HPF/LPF banks and by each input voicing.
//
// The coefficients come from JUCE's IIR coefficient makers, and the sections run the same
// transposed direct form II arithmetic as juce::dsp::IIR::Filter (memories snapped to zero at the
// end of each block), but per sample with the whole cascade and both channels at once: the
// framework's filter runs one section of one channel at a time, so its loop is bound by the
// latency of a single recurrence.
struct FilterSection
{
    enum class Kind
    {
        highPass,
        lowPass
    };

    // One slot of the cascade: coefficients normalised by a0 (first order: b0, b1, a1; biquad:
    // b0, b1, b2, a1, a2) and two memories per channel. Unused slots are never run.
    struct Slot
    {
        std::array<float, 5> c { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        std::array<std::array<float, 2>, 2> s {}; // [channel][memory]
    };

    // What a section is: its kind, its nominal cutoff and its order.
    struct Design
    {
        Kind kind;
        float cutoffHz;
        int order; // 1, 2, 3 or 4 (anything else behaves as 4)
    };

    Kind kind = Kind::highPass;
    int order = 4; // as in Design
    Slot slotA; // first-order section of orders 1 and 3
    Slot slotB; // the biquad of orders 2 and 3, first biquad of order 4
    Slot slotC; // second biquad of order 4

    // Stores kind and order, builds the coefficients for the capped cutoff (cappedCutoff) and
    // resets. Allocates: call from prepare.
    void design (double sampleRate, const Design& newDesign);

    // Zeroes the memories of all slots.
    void reset() noexcept;

    // Filters the one or two channels in place, each with its own memories.
    void process (ChannelPair audio) noexcept;

    // first.process (audio), then second.process (audio), in one pass over the samples: the same
    // results, with the two sections' recurrences overlapping.
    static void processCascade (FilterSection& first, FilterSection& second, ChannelPair audio) noexcept;

    // Snaps the memories of the channels that ran to zero below 1e-8, as the framework's filter
    // does at the end of every block: for runs that store the slots' memories back themselves.
    void snapToZero (int channels) noexcept;

    // A slot's coefficients and both channels' memories, held in registers for a run of samples;
    // the framework's transposed direct form II arithmetic, lane by lane.
    struct SlotRun
    {
        Float2 c0, c1, c2, c3, c4, m0, m1;

        explicit SlotRun (const Slot& slot) noexcept
            : c0 (Float2::broadcast (slot.c[0]))
            , c1 (Float2::broadcast (slot.c[1]))
            , c2 (Float2::broadcast (slot.c[2]))
            , c3 (Float2::broadcast (slot.c[3]))
            , c4 (Float2::broadcast (slot.c[4]))
            , m0 (Float2::of (slot.s[0][0], slot.s[1][0]))
            , m1 (Float2::of (slot.s[0][1], slot.s[1][1]))
        {
        }

        Float2 firstOrder (Float2 x) noexcept // c = b0, b1, a1
        {
            const Float2 y = x * c0 + m0;
            m0 = (x * c1) - (y * c2);
            return y;
        }

        Float2 biquad (Float2 x) noexcept // c = b0, b1, b2, a1, a2
        {
            const Float2 y = (x * c0) + m0;
            m0 = (x * c1) - (y * c3) + m1;
            m1 = (x * c2) - (y * c4);
            return y;
        }

        // Channel 1's memories are left alone after a mono run.
        void storeTo (Slot& slot, int channels) const noexcept
        {
            slot.s[0] = { m0.first(), m1.first() };
            if (channels > 1)
                slot.s[1] = { m0.second(), m1.second() };
        }
    };

    // The whole section for a run of samples inside another stage's per-sample loop: both
    // channels at once (a mono run carries silence in channel 1's lane).
    struct Run
    {
        SlotRun a, b, c;
        int order;

        explicit Run (const FilterSection& section) noexcept
            : a (section.slotA)
            , b (section.slotB)
            , c (section.slotC)
            , order (section.order)
        {
        }

        template <int Order>
        Float2 tickOrder (Float2 x) noexcept
        {
            if constexpr (Order == 1)
                return a.firstOrder (x);
            else if constexpr (Order == 2)
                return b.biquad (x);
            else if constexpr (Order == 3)
                return b.biquad (a.firstOrder (x));
            else
                return c.biquad (b.biquad (x));
        }

        Float2 tick (Float2 x) noexcept
        {
            switch (order)
            {
                case 1: return tickOrder<1> (x);
                case 2: return tickOrder<2> (x);
                case 3: return tickOrder<3> (x);
                default: return tickOrder<4> (x);
            }
        }

        // Stores the memories back and snaps them to zero below 1e-8, as the framework's filter
        // does at the end of every block.
        void finish (FilterSection& section, int channels) const noexcept;
    };
};
} // namespace veranto
