// The stereo-pair oversampler against the framework's juce::dsp::Oversampling (half-band
// polyphase IIR, maximum quality, no integer latency), bit for bit: upsampled samples and the
// result after a nonlinearity in between, for 2x and 4x, mono and stereo, block sizes that do not
// divide the signal (1 included), levels down to where the framework snaps memories to zero,
// across reset().
#include "dsp/PolyphaseOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

// The same processing on the oversampled samples for both: something nonlinear, so that a
// difference in the upsampled samples cannot cancel out.
void shape (float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.8f * x[i] + 0.1f * x[i] * x[i];
}

struct Case
{
    int stages, channels;
    float level;
};
} // namespace

TEST (PolyphaseOversampler, MatchesTheFrameworkBitForBit)
{
    constexpr int maxBlock = 64;
    const int blockSizes[] = { 64, 1, 37, 7, 64, 13, 2, 64, 50 };

    for (const Case c : { Case { 1, 2, 0.5f }, Case { 1, 1, 0.5f }, Case { 2, 2, 0.5f }, Case { 2, 1, 0.5f },
                          Case { 2, 2, 1.0e-7f }, Case { 1, 2, 1.0e-7f }, Case { 2, 2, 30.0f } })
    {
        SCOPED_TRACE ("factor " + std::to_string (1 << c.stages) + ", " + std::to_string (c.channels) + " ch, level "
                      + std::to_string (c.level));
        Oversampling reference ((size_t) c.channels, (size_t) c.stages, Oversampling::filterHalfBandPolyphaseIIR, true,
                                false);
        reference.initProcessing (maxBlock);
        PolyphaseOversampler ours;
        ours.prepare (c.channels, c.stages, maxBlock);
        EXPECT_EQ (ours.getLatencyInSamples(), reference.getLatencyInSamples());
        EXPECT_EQ (ours.getFactor(), (int) reference.getOversamplingFactor());

        std::mt19937 rng ((unsigned) (c.stages * 10 + c.channels));
        std::uniform_real_distribution<float> noise (-c.level, c.level);
        juce::AudioBuffer<float> a (c.channels, maxBlock), b (c.channels, maxBlock);

        for (int round = 0; round < 3; ++round)
        {
            for (int size : blockSizes)
            {
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < size; ++i)
                        a.setSample (ch, i, noise (rng));
                b.makeCopyOf (a, true);

                // A mono block through a stereo oversampler now and then: channel 1 waits.
                const int channels = (c.channels == 2 && size == 13) ? 1 : c.channels;

                juce::dsp::AudioBlock<float> blockA (a.getArrayOfWritePointers(), (size_t) channels, (size_t) size);
                auto upA = reference.processSamplesUp (blockA);

                auto pairB = ChannelPair::of (b, channels, size);
                auto upB = ours.processUp (pairB);
                ASSERT_EQ ((int) upA.getNumSamples(), upB.samples);

                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* x = upA.getChannelPointer ((size_t) ch);
                    const float* y = ch == 0 ? upB.x0 : upB.x1;
                    for (int i = 0; i < upB.samples; ++i)
                        ASSERT_EQ (x[i], y[i]) << "upsampled, round " << round << ", block " << size << ", channel "
                                               << ch << ", sample " << i;
                    shape (upA.getChannelPointer ((size_t) ch), upA.getNumSamples());
                    shape (ch == 0 ? upB.x0 : upB.x1, (size_t) upB.samples);
                }

                reference.processSamplesDown (blockA);
                ours.processDown (pairB);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < size; ++i)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i))
                            << "round " << round << ", block " << size << ", channel " << ch << ", sample " << i;
            }

            // Both forget everything alike.
            if (round == 1)
            {
                reference.reset();
                ours.reset();
            }
        }
    }
}
