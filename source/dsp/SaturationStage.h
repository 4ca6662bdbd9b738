#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/PolyphaseOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The saturation: the asymmetric curve (saturationCurve) at four times the sample rate, then a
    5 Hz DC blocker per channel, which removes the offset the asymmetry adds.
*/
class SaturationStage
{
public:
    // Builds the 4x oversampler (two 2x half-band polyphase IIR stages, maximum quality, latency
    // left fractional) for 1 or 2 channels and blocks of maxBlockSize. Allocates.
    void prepare (double sampleRate, int numChannels, int maxBlockSize);

    void reset() noexcept;

    // Forgets the oversampler's filter state only (when the host stops processing).
    void resetOversampler() noexcept;

    // In place on the prepared channels that the buffer has.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The oversampler's latency in samples at the base rate, fractional (0 before preparing).
    float getLatencyInSamples() const noexcept;

private:
    PolyphaseOversampler oversampler;
    bool prepared = false;
    std::array<DcBlocker, 2> dcBlockers;
    int channels = 0;
};
