#pragma once

#include "dsp/ChoiceCrossfader.h"
#include "dsp/FilterSection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The HPF and LPF selectors: three high-pass and three low-pass sections, each selector
    crossfading over 10 ms when its choice changes (a section chosen anew starts cleared).
    HPF: 125 Hz first order, 80 Hz and 50 Hz third order. LPF: 8 kHz second order, 12 kHz and
    16 kHz third order.
*/
class FilterBank
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Both choices in force at once, without a fade.
    void snap (int hpfChoice, int lpfChoice) noexcept;

    // The high-pass, then the low-pass; scratch: a buffer of the prepared size, used while fading.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                  juce::AudioBuffer<float>& scratch, int hpfChoice, int lpfChoice) noexcept;

private:
    std::array<FilterSection, 3> highPasses, lowPasses;
    ChoiceCrossfader hpfCrossfader, lpfCrossfader;
};
