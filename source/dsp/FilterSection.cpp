#include "dsp/FilterSection.h"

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

template <int Order, bool stereo>
void run (FilterSection& section, float* x0, float* x1, int numSamples) noexcept
{
    FilterSection::Run r (section);
    for (int j = 0; j < numSamples; ++j)
    {
        const Float2 y = r.tickOrder<Order> (Float2::loadFrame<stereo> (x0, x1, j));
        y.storeFrame<stereo> (x0, x1, j);
    }
    r.finish (section, stereo ? 2 : 1);
}

template <int Order>
void run (FilterSection& section, float* x0, float* x1, int numSamples) noexcept
{
    if (x1 != nullptr)
        run<Order, true> (section, x0, x1, numSamples);
    else
        run<Order, false> (section, x0, x1, numSamples);
}
} // namespace

float FilterSection::designCutoff (double sampleRate, float cutoffHz) noexcept
{
    return std::min (0.45f * static_cast<float> (sampleRate), cutoffHz);
}

void FilterSection::design (double sampleRate, int newKind, float cutoffHz, int newOrder)
{
    kind = newKind;
    order = newOrder;

    const float fc = designCutoff (sampleRate, cutoffHz);
    const bool isHighPass = kind == highPass;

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
    const int channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const int samples = std::min (numSamples, buffer.getNumSamples());
    if (channels <= 0 || samples <= 0)
        return;

    float* x0 = buffer.getWritePointer (0);
    float* x1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    switch (order)
    {
        case 1: run<1> (*this, x0, x1, samples); break;
        case 2: run<2> (*this, x0, x1, samples); break;
        case 3: run<3> (*this, x0, x1, samples); break;
        default: run<4> (*this, x0, x1, samples); break;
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
