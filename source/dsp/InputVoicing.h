#pragma once

#include "dsp/BandDetector.h"
#include "dsp/FilterSection.h"
#include "dsp/SvfEqBand.h"
#include "dsp/TptBandPass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One input voicing ("LINE 1" or "LINE 2"): high-pass, low-pass, optional low shelf,
// two or three static bells, a dynamic bell at 3121 Hz (-1 dB plus up to 6 dB while the band
// stands above its long-term level) and an output gain. Both voicings are this class with
// different settings (configureLine1 / configureLine2).
struct InputVoicing
{
    FilterSection highPass;
    FilterSection lowPass;
    bool hasLowShelf = false;
    // Two per stage (2s for channel 0, 2s + 1 for channel 1): 0-1 low shelf, 2-3, 4-5, 6-7 bells,
    // 8-9 dynamic bell.
    std::array<SvfEqBand, 10> bands;
    std::array<TptBandPass, 2> detectFilters;
    BandDetector detector;
    float lowShelfHz = 0.0f, lowShelfQ = 0.0f, lowShelfDb = 0.0f;
    float band2Hz = 0.0f, band2Q = 0.0f, band2Db = 0.0f;
    float band3Hz = 0.0f, band3Q = 0.0f, band3Db = 0.0f;
    bool hasBand4 = false;
    float dynamicCachedDb = 1.0e9f;
    float dynamicCachedGain = 1.0f;
    float band4Hz = 0.0f, band4Q = 0.0f, band4Db = 0.0f;
    float dynamicHz = 3121.0f;
    float dynamicQ = 1.0f;
    float dynamicStaticDb = -1.0f;
    float dynamicMaxCutDb = 6.0f;
    float outputDb = 0.0f;
    float outputGain = 1.0f;
    float highPassHz = 80.0f;
    int highPassOrder = 3;
    float lowPassHz = 10000.0f;
    int lowPassOrder = 2;
    // Per-sample detector input, then the dynamic band's gain, for a piece of a block.
    static constexpr int scratchLength = 256;
    std::array<float, scratchLength> scratch {};

    // The settings tables of the two voicings (called once, from the processor's constructor).
    void configureLine1() noexcept;
    void configureLine2() noexcept;

    // Designs every stage for the rate (allocates: call from prepareToPlay).
    void prepare (double sampleRate);

    // Clears the filters, the ten bands' memories, the detection filters and the detector.
    void reset() noexcept;

    // In place on the first min(numChannels, 2) channels; nothing when either count is <= 0.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    enum class Layout
    {
        general,
        line1, // order-3 high-pass, order-2 low-pass, low shelf, no fourth band
        line2  // order-4 high-pass, order-2 low-pass, no low shelf, fourth band
    };

    template <Layout layout, bool stereo>
    void run (float* x0, float* x1, int samples) noexcept;
};
