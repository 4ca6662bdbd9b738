/*
 * Designs a high- or low-pass cascade of at most one first-order section and two biquads from
 * JUCE's coefficient makers, and runs it in place on one or two channels. design fills only the
 * slots its order uses, leaves the rest at identity and clears all memories. process chooses a
 * compile-time order once per block; a Run then copies the slots into registers, ticks every
 * frame, and finish writes the memories back and snaps tiny ones to zero. processCascade fuses two
 * sections the same way, with both orders fixed at compile time.
 */
#include "dsp/FilterSection.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <type_traits>

namespace veranto
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// The quality factors of the biquads. Order 2 uses 0.7071, not 1/√2 to full precision; order 3
// is a first-order section and a biquad at Q 1, order 4 two biquads: both Butterworth.
constexpr float secondOrderQ = 0.7071f;
constexpr float thirdOrderBiquadQ = 1.0f;
constexpr float fourthOrderFirstQ = 0.541196f;
constexpr float fourthOrderSecondQ = 1.306563f;

// Starts from identity, then copies at most five of JUCE's normalised coefficients: a first-order
// maker yields three (b0, b1, a1), so c[3] and c[4] stay 0, while a biquad fills all five.
void assign (FilterSection::Slot& slot, const Coefficients::Ptr& coefficients)
{
    slot.c = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const auto& raw = coefficients->coefficients;
    for (int i = 0; i < std::min (raw.size(), 5); ++i)
        slot.c[static_cast<size_t> (i)] = raw[i];
}

// Calls f with the order (1 to 4, anything else as 4) as a compile-time constant.
template <typename Function>
void withOrder (int order, Function&& f) noexcept
{
    // Turning the order into a type lets tickOrder pick its path with if constexpr, so the
    // per-sample loop carries no switch.
    switch (order)
    {
        case 1: f (std::integral_constant<int, 1> {}); break;
        case 2: f (std::integral_constant<int, 2> {}); break;
        case 3: f (std::integral_constant<int, 3> {}); break;
        default: f (std::integral_constant<int, 4> {}); break;
    }
}

template <int Order>
void run (FilterSection& section, const ChannelPair& pair) noexcept
{
    pair.dispatch (
        [&] (auto stereo)
        {
            constexpr bool both = decltype (stereo)::value;
            // The slots are copied into registers for the whole block and written back only by
            // finish.
            FilterSection::Run cascade (section);
            for (int j = 0; j < pair.samples; ++j)
            {
                const Float2 y = cascade.tickOrder<Order> (Float2::loadFrame<both> (pair.x0, pair.x1, j));
                y.storeFrame<both> (pair.x0, pair.x1, j);
            }
            cascade.finish (section, pair.channels);
        });
}
} // namespace

void FilterSection::design (double sampleRate, const Design& newDesign)
{
    kind = newDesign.kind;
    order = newDesign.order;

    // For example, a 16 kHz low-pass at 32 kHz is designed at 0.45 × 32000 = 14400 Hz, while at
    // 44.1 kHz the cap (19845 Hz) leaves it at 16 kHz.
    const float fc = cappedCutoff (sampleRate, newDesign.cutoffHz);
    const bool isHighPass = kind == Kind::highPass;

    const auto firstOrder = [&]
    {
        return isHighPass ? Coefficients::makeFirstOrderHighPass (sampleRate, fc)
                          : Coefficients::makeFirstOrderLowPass (sampleRate, fc);
    };
    const auto secondOrder = [&] (float q) {
        return isHighPass ? Coefficients::makeHighPass (sampleRate, fc, q)
                          : Coefficients::makeLowPass (sampleRate, fc, q);
    };

    // Clearing all three slots first means a slot the new order leaves unused keeps identity
    // coefficients and zero memories rather than an earlier design's values.
    slotA = slotB = slotC = Slot {};
    switch (order)
    {
        case 1: assign (slotA, firstOrder()); break;
        case 2: assign (slotB, secondOrder (secondOrderQ)); break;
        case 3:
            assign (slotA, firstOrder());
            assign (slotB, secondOrder (thirdOrderBiquadQ));
            break;
        default:
            assign (slotB, secondOrder (fourthOrderFirstQ));
            assign (slotC, secondOrder (fourthOrderSecondQ));
            break;
    }

    // New coefficients with old memories could produce a transient, so the memories start from
    // zero.
    reset();
}

void FilterSection::reset() noexcept
{
    for (auto* slot : { &slotA, &slotB, &slotC })
        slot->s = {};
}

void FilterSection::process (ChannelPair audio) noexcept
{
    if (audio.isEmpty())
        return;

    // One switch per block selects a loop built for that order; order 2 runs only slotB and order
    // 3 runs slotA into slotB.
    switch (order)
    {
        case 1: run<1> (*this, audio); break;
        case 2: run<2> (*this, audio); break;
        case 3: run<3> (*this, audio); break;
        default: run<4> (*this, audio); break;
    }
}

void FilterSection::processCascade (FilterSection& first, FilterSection& second, ChannelPair audio) noexcept
{
    if (audio.isEmpty())
        return;

    // Each pair of orders gets its own loop, so mixing, say, a first-order high-pass with a
    // third-order low-pass costs no per-sample branching.
    withOrder (first.order,
               [&] (auto firstOrder)
               {
                   withOrder (second.order,
                              [&] (auto secondOrder)
                              {
                                  audio.dispatch (
                                      [&] (auto stereo)
                                      {
                                          constexpr bool both = decltype (stereo)::value;
                                          // Both sections are loaded once and stored back only
                                          // after the last frame, which keeps their memories in
                                          // registers for the whole loop.
                                          Run a (first), b (second);
                                          for (int j = 0; j < audio.samples; ++j)
                                          {
                                              const Float2 x = Float2::loadFrame<both> (audio.x0, audio.x1, j);
                                              // The first section's output feeds the second within
                                              // the same frame, giving the same samples as running
                                              // first over the block and then second.
                                              const Float2 y = b.tickOrder<decltype (secondOrder)::value> (
                                                  a.tickOrder<decltype (firstOrder)::value> (x));
                                              y.storeFrame<both> (audio.x0, audio.x1, j);
                                          }
                                          a.finish (first, audio.channels);
                                          b.finish (second, audio.channels);
                                      });
                              });
               });
}

void FilterSection::snapToZero (int channels) noexcept
{
    // Only the channels that ran are touched, so channel 1's memories are left as they were after
    // a mono run.
    for (auto* slot : { &slotA, &slotB, &slotC })
        for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
            for (auto& m : slot->s[ch])
                juce::dsp::util::snapToZero (m);
}

void FilterSection::Run::finish (FilterSection& section, int channels) const noexcept
{
    a.storeTo (section.slotA, channels);
    b.storeTo (section.slotB, channels);
    c.storeTo (section.slotC, channels);
    // Snapping follows the store, so it acts on the memories this run produced; values below 1e-8
    // become exactly 0.
    section.snapToZero (channels);
}
} // namespace veranto
