#include "dsp/InputVoicing.h"

#include <algorithm>
#include <cmath>

void InputVoicing::configureLine1() noexcept
{
    highPassHz = 80.0f;
    highPassOrder = 3;
    lowPassHz = 10000.0f;
    lowPassOrder = 2;
    hasLowShelf = true;
    lowShelfHz = 150.0f;
    lowShelfQ = 0.7071f;
    lowShelfDb = 3.0f;
    band2Hz = 350.0f;
    band2Q = 1.0f;
    band2Db = -7.0f;
    band3Hz = 1000.0f;
    band3Q = 1.0f;
    band3Db = -3.0f;
    hasBand4 = false;
    band4Hz = 0.0f;
    band4Q = 0.0f;
    band4Db = 0.0f;
    dynamicHz = 3121.0f;
    dynamicQ = 1.0f;
    dynamicStaticDb = -1.0f;
    dynamicMaxCutDb = 6.0f;
    outputDb = 2.0f;
}

void InputVoicing::configureLine2() noexcept
{
    highPassHz = 75.0f;
    highPassOrder = 4;
    lowPassHz = 12000.0f;
    lowPassOrder = 2;
    hasLowShelf = false;
    lowShelfHz = 0.0f;
    lowShelfQ = 0.0f;
    lowShelfDb = 0.0f;
    band2Hz = 120.0f;
    band2Q = 2.0f;
    band2Db = 6.0f;
    band3Hz = 300.0f;
    band3Q = 0.75f;
    band3Db = -12.0f;
    hasBand4 = true;
    band4Hz = 1000.0f;
    band4Q = 1.0f;
    band4Db = -9.0f;
    dynamicHz = 3121.0f;
    dynamicQ = 1.0f;
    dynamicStaticDb = -1.0f;
    dynamicMaxCutDb = 6.0f;
    outputDb = 6.0f;
}

void InputVoicing::prepare (double sampleRate)
{
    highPass.design (sampleRate, FilterSection::highPass, highPassHz, highPassOrder);
    lowPass.design (sampleRate, FilterSection::lowPass, lowPassHz, lowPassOrder);

    const auto setPair = [&] (size_t first, float hz, float q, int mode) {
        bands[first].setup (sampleRate, hz, q, mode);
        bands[first + 1].setup (sampleRate, hz, q, mode);
    };

    if (hasLowShelf)
        setPair (0, lowShelfHz, lowShelfQ, SvfEqBand::lowShelf);
    setPair (2, band2Hz, band2Q, SvfEqBand::bell);
    setPair (4, band3Hz, band3Q, SvfEqBand::bell);
    if (hasBand4)
        setPair (6, band4Hz, band4Q, SvfEqBand::bell);
    setPair (8, dynamicHz, dynamicQ, SvfEqBand::bell);

    for (auto& f : detectFilters)
    {
        f.prepare ({ sampleRate, 1, 1 });
        f.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        f.setCutoffFrequency (dynamicHz);
        f.setResonance (dynamicQ);
        f.reset();
    }

    outputGain = outputDb > -100.0f ? std::pow (10.0f, 0.05f * outputDb) : 0.0f;

    detector.prepare (sampleRate, 10.0f, 200.0f, 3.0f, 45.0f);
}

void InputVoicing::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    for (auto& b : bands)
        b.clearMemories();
    for (auto& f : detectFilters)
        f.reset();
    detector.reset();
}

void InputVoicing::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const int channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const int samples = std::min (numSamples, buffer.getNumSamples());
    if (channels <= 0 || samples <= 0)
        return;

    // Band-limiting runs per channel over the whole block first: each channel's filters see
    // only their own samples, so the order of the loops does not change the result.
    highPass.process (buffer, channels, samples);
    lowPass.process (buffer, channels, samples);

    std::array<float*, 2> data { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };
    const float channelCount = static_cast<float> (channels);

    for (int j = 0; j < samples; ++j)
    {
        std::array<float, 2> w {};
        float sum = 0.0f;

        for (int c = 0; c < channels; ++c)
        {
            const auto ci = static_cast<size_t> (c);
            float x = data[ci][j];
            if (hasLowShelf)
                x = bands[ci].tick (x, bands[ci].gainFor (lowShelfDb));
            x = bands[2 + ci].tick (x, bands[2 + ci].gainFor (band2Db));
            x = bands[4 + ci].tick (x, bands[4 + ci].gainFor (band3Db));
            if (hasBand4)
                x = bands[6 + ci].tick (x, bands[6 + ci].gainFor (band4Db));
            w[ci] = x;
            sum += detectFilters[ci].processSample (0, x);
        }

        sum /= channelCount;
        const float dyn = detector.process (sum, dynamicMaxCutDb);
        const float dB = dyn + dynamicStaticDb;
        if (! (dB == dynamicCachedDb))
        {
            dynamicCachedDb = dB;
            dynamicCachedGain = std::exp (dB * 0.115129255f);
        }

        for (int c = 0; c < channels; ++c)
        {
            const auto ci = static_cast<size_t> (c);
            data[ci][j] = bands[8 + ci].tick (w[ci], dynamicCachedGain) * outputGain;
        }
    }
}
