#include "dsp/FilterSection.h"

#include <algorithm>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

void share (std::array<FilterSection::Filter, 2>& filters, const Coefficients::Ptr& coefficients)
{
    for (auto& f : filters)
        f.coefficients = coefficients;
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

    // Slots the order does not use hold pass-through coefficients (as constructed) and never run.
    const Coefficients::Ptr passThrough = new Coefficients (1.0f, 0.0f, 1.0f, 0.0f);
    share (filtersA, passThrough);
    share (filtersB, passThrough);
    share (filtersC, passThrough);

    switch (order)
    {
        case 1:
            share (filtersA, firstOrder());
            break;
        case 2:
            share (filtersB, secondOrder (0.7071f));
            break;
        case 3:
            share (filtersA, firstOrder());
            share (filtersB, secondOrder (1.0f));
            break;
        default:
            share (filtersB, secondOrder (0.541196f));
            share (filtersC, secondOrder (1.306563f));
            break;
    }

    reset();
}

void FilterSection::reset() noexcept
{
    for (auto* bank : { &filtersA, &filtersB, &filtersC })
        for (auto& f : *bank)
            f.reset();
}

void FilterSection::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const int channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const int samples = std::min (numSamples, buffer.getNumSamples());
    if (samples <= 0)
        return;

    // Whole blocks through each filter of the cascade in turn: the same arithmetic as running
    // the cascade sample by sample, with the framework's order-specialised loops.
    for (int c = 0; c < channels; ++c)
    {
        const auto ci = static_cast<size_t> (c);
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers() + c, 1, static_cast<size_t> (samples));
        juce::dsp::ProcessContextReplacing<float> context (block);
        switch (order)
        {
            case 1: filtersA[ci].process (context); break;
            case 2: filtersB[ci].process (context); break;
            case 3: filtersA[ci].process (context); filtersB[ci].process (context); break;
            default: filtersB[ci].process (context); filtersC[ci].process (context); break;
        }
    }
}
