#include "dsp/FilterSection.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

void assign (FilterSection::Slot& slot, const Coefficients::Ptr& coefficients)
{
    slot.c = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const auto& raw = coefficients->coefficients;
    for (int i = 0; i < std::min (raw.size(), 5); ++i)
        slot.c[static_cast<size_t> (i)] = raw[i];
}

template <int Order>
void run (FilterSection& section, const ChannelPair& pair) noexcept
{
    pair.dispatch ([&] (auto stereo) {
        constexpr bool both = decltype (stereo)::value;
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

void FilterSection::design (double sampleRate, Kind newKind, float cutoffHz, int newOrder)
{
    kind = newKind;
    order = newOrder;

    const float fc = cappedCutoff (sampleRate, cutoffHz);
    const bool isHighPass = kind == Kind::highPass;

    const auto firstOrder = [&] {
        return isHighPass ? Coefficients::makeFirstOrderHighPass (sampleRate, fc)
                          : Coefficients::makeFirstOrderLowPass (sampleRate, fc);
    };
    const auto secondOrder = [&] (float q) {
        return isHighPass ? Coefficients::makeHighPass (sampleRate, fc, q)
                          : Coefficients::makeLowPass (sampleRate, fc, q);
    };

    slotA = slotB = slotC = Slot {};
    switch (order)
    {
        case 1:
            assign (slotA, firstOrder());
            break;
        case 2:
            assign (slotB, secondOrder (0.7071f));
            break;
        case 3:
            assign (slotA, firstOrder());
            assign (slotB, secondOrder (1.0f));
            break;
        default:
            assign (slotB, secondOrder (0.541196f));
            assign (slotC, secondOrder (1.306563f));
            break;
    }

    reset();
}

void FilterSection::reset() noexcept
{
    for (auto* slot : { &slotA, &slotB, &slotC })
        slot->s = {};
}

void FilterSection::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto pair = ChannelPair::of (buffer, numChannels, numSamples);
    if (pair.isEmpty())
        return;

    switch (order)
    {
        case 1: run<1> (*this, pair); break;
        case 2: run<2> (*this, pair); break;
        case 3: run<3> (*this, pair); break;
        default: run<4> (*this, pair); break;
    }
}

void FilterSection::Run::finish (FilterSection& section, int channels) const noexcept
{
    a.storeTo (section.slotA, channels);
    b.storeTo (section.slotB, channels);
    c.storeTo (section.slotC, channels);
    for (auto* slot : { &section.slotA, &section.slotB, &section.slotC })
        for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
            for (auto& m : slot->s[ch])
                juce::dsp::util::snapToZero (m);
}
