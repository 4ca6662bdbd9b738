#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace veranto
{
// A short acoustic-guitar-like phrase synthesised in code (plucked strings with a body
// resonance), so the demo needs no audio file. Deterministic: the same call gives the same samples.
class DemoPhrase
{
public:
    static juce::AudioBuffer<float> render (double sampleRate, int numChannels);

    static constexpr double lengthSeconds = 9.0;
};
} // namespace veranto
