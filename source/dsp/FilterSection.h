#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// One ready-designed high- or low-pass section (orders 1 to 4) built from JUCE IIR
// filters, with separate state for channel 0 and channel 1. Used by the chain's HPF/LPF banks
// and by each input voicing.
struct FilterSection
{
    using Filter = juce::dsp::IIR::Filter<float>;

    static constexpr int highPass = 0;
    static constexpr int lowPass = 1;

    int kind = highPass; // 0 = high-pass, 1 = low-pass
    int order = 4;       // 1, 2, 3 or 4 (anything else behaves as 4)
    std::array<Filter, 2> filtersA; // first-order section of orders 1 and 3
    std::array<Filter, 2> filtersB; // the biquad of orders 2 and 3, first biquad of order 4
    std::array<Filter, 2> filtersC; // second biquad of order 4

    // The working cutoff: min(0.45 × sampleRate, cutoffHz), in single precision.
    static float designCutoff (double sampleRate, float cutoffHz) noexcept;

    // Stores kind and order, builds the coefficients (allocates; call from prepare) and resets.
    void design (double sampleRate, int newKind, float cutoffHz, int newOrder);

    // Zeroes the memories of all six filters.
    void reset() noexcept;

    // One sample of channel c (0 or 1) through the cascade of the section's order.
    float processSample (int channel, float x) noexcept
    {
        const auto c = static_cast<size_t> (channel);
        switch (order)
        {
            case 1: return filtersA[c].processSample (x);
            case 2: return filtersB[c].processSample (x);
            case 3: return filtersB[c].processSample (filtersA[c].processSample (x));
            default: return filtersC[c].processSample (filtersB[c].processSample (x));
        }
    }

    // Filters channels 0 .. numChannels - 1 (at most two) in place, each with its own filters.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
};
