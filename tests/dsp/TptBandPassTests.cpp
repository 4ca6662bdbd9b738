#include "dsp/Float2.h"
#include "dsp/TptBandPass.h"
#include "dsp/TptBandPassPair.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

// The detection band-passes of MADERA (400 Hz, resonance 1.5) and the voicings (3121 Hz,
// resonance 1) against the framework's TPT state-variable filter in band-pass mode: the same
// numbers, sample for sample, alone and as a channel pair, at rates from 8 kHz up.
TEST (TptBandPass, MatchesTheFrameworkFilterBitForBit)
{
    struct Case
    {
        double fs;
        float hz, resonance;
    };
    for (const Case c : { Case { 48000.0, 400.0f, 1.5f }, Case { 44100.0, 3121.0f, 1.0f },
                          Case { 8000.0, 3121.0f, 1.0f }, Case { 192000.0, 400.0f, 1.5f } })
    {
        juce::dsp::StateVariableTPTFilter<float> reference;
        reference.prepare ({ c.fs, 512, 2 });
        reference.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        reference.setCutoffFrequency (c.hz);
        reference.setResonance (c.resonance);
        reference.reset();

        std::array<TptBandPass, 2> filters;
        for (auto& f : filters)
            f.setup (c.fs, c.hz, c.resonance);
        TptBandPass single = filters[0];
        TptBandPassPair pair (filters);

        std::mt19937 rng (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const float left = noise (rng), right = noise (rng);
            const float expectedLeft = reference.processSample (0, left);
            const float expectedRight = reference.processSample (1, right);
            ASSERT_EQ (single.tick (left), expectedLeft) << c.fs << " " << i;
            const Float2 both = pair.tick (Float2::of (left, right));
            ASSERT_EQ (both.first(), expectedLeft) << c.fs << " " << i;
            ASSERT_EQ (both.second(), expectedRight) << c.fs << " " << i;
        }
    }
}
