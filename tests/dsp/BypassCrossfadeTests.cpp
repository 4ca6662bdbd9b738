#include "dsp/BypassCrossfade.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

using namespace veranto;

// The dry path is the input delayed by exactly the latency, silence before it, whatever the
// chunk lengths: chunks shorter than the delay (read wholly from the line, the line only partly
// refilled), as long as it, and longer than the line by far.
TEST (BypassCrossfade, DryPathIsTheInputDelayedByTheLatencyInChunksOfAnyLength)
{
    const std::vector<int> chunkPatterns[] = {
        { 1, 1, 2, 1, 3, 1, 1, 4 },
        { 5, 3, 37, 6, 0, 1, 38, 2 },
        { 128, 7, 100, 1, 128 },
    };
    constexpr int maxBlock = 128;

    for (const int latency : { 0, 1, 5, 37 })
    {
        for (const auto& chunks : chunkPatterns)
        {
            SCOPED_TRACE ("latency " + std::to_string (latency) + ", first chunk " + std::to_string (chunks[0]));
            BypassCrossfade bypass;
            bypass.prepare ({ 48000.0, maxBlock, 2 }, latency);

            // The pattern three times over, so that the line wraps many times.
            const auto input = [] (int c, int i) { return (c == 0 ? 1.0f : -0.5f) * static_cast<float> (i + 1); };
            juce::AudioBuffer<float> buffer (2, maxBlock);
            int position = 0;
            for (int round = 0; round < 3; ++round)
            {
                for (const int length : chunks)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int j = 0; j < length; ++j)
                            buffer.setSample (c, j, input (c, position + j));
                    const auto chunk = ChannelPair::of (buffer, 2, length);
                    bypass.pushDry (chunk);
                    bypass.copyDelayedInput (chunk);

                    for (int c = 0; c < 2; ++c)
                        for (int j = 0; j < length; ++j)
                        {
                            const int source = position + j - latency;
                            ASSERT_EQ (buffer.getSample (c, j), source < 0 ? 0.0f : input (c, source))
                                << "channel " << c << ", sample " << position + j;
                        }
                    position += length;
                }
            }
        }
    }
}
