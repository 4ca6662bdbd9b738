#pragma once

// What the chain benchmarks share: the rate, the programme material and the settings with
// everything engaged, for the chain run in the benchmark and through the built VST3 alike.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

namespace veranto
{
namespace ChainCases
{
constexpr double sampleRate = 48000.0;

// A parameter and its value in the parameter's unit (a choice by its index).
struct Setting
{
    const char* id;
    float value;
};

// "LINE 2", CUERPO +6, MADERA +12, FOCO +6, BRILLO +8, COMPRESOR 1.
constexpr Setting engaged[] = {
    { "INPUT_SOURCE", 2.0f }, { "CUERPO", 6.0f }, { "MADERA", 12.0f },
    { "FOCO", 6.0f },         { "BRILLO", 8.0f }, { "COMPRESOR", 1.0f },
};

// Guitar-like programme material at about -12 dBFS, stereo: a few partials and some noise.
inline juce::AudioBuffer<float> makeProgramme (int length)
{
    juce::AudioBuffer<float> b (2, length);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const float v = 0.1f * (float) std::sin (2 * juce::MathConstants<double>::pi * 196.0 * t)
                        + 0.06f * (float) std::sin (2 * juce::MathConstants<double>::pi * 392.0 * t)
                        + 0.04f * (float) std::sin (2 * juce::MathConstants<double>::pi * 2940.0 * t) + noise (rng);
        b.setSample (0, i, v);
        b.setSample (1, i, 0.9f * v);
    }
    return b;
}
} // namespace ChainCases
} // namespace veranto
