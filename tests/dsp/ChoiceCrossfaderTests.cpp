#include "dsp/ChoiceCrossfader.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Choice k multiplies by (k + 1) × 10: easy to tell apart in the mix.
struct Recorder
{
    std::vector<int> resets;
    std::vector<int> processed;

    void reset (int k) { resets.push_back (k); }

    void process (int k, juce::AudioBuffer<float>& b, int numChannels, int numSamples)
    {
        processed.push_back (k);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (b.getWritePointer (c), static_cast<float> ((k + 1) * 10), numSamples);
    }
};

void runChunk (ChoiceCrossfader& x, Recorder& r, juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& scratch, int choice)
{
    x.process (buffer, buffer.getNumChannels(), buffer.getNumSamples(), scratch, choice,
               [&] (int k) { r.reset (k); },
               [&] (int k, juce::AudioBuffer<float>& b, int c, int n) { r.process (k, b, c, n); });
}

juce::AudioBuffer<float> ones (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, samples);
    return b;
}
} // namespace

TEST (ChoiceCrossfader, LengthAndPrepare)
{
    EXPECT_EQ (ChoiceCrossfader::lengthFor (44100.0), 441);
    EXPECT_EQ (ChoiceCrossfader::lengthFor (48000.0), 480);
    EXPECT_EQ (ChoiceCrossfader::lengthFor (96000.0), 960);
    EXPECT_EQ (ChoiceCrossfader::lengthFor (22050.0), 221); // 220.5 rounds up
    EXPECT_EQ (ChoiceCrossfader::lengthFor (10.0), 1);

    ChoiceCrossfader x;
    x.current = 2;
    x.previous = 1;
    x.remaining = 7;
    x.prepare (48000.0);
    EXPECT_EQ (x.current, -1);
    EXPECT_EQ (x.previous, -1);
    EXPECT_EQ (x.remaining, 0);
    EXPECT_EQ (x.length, 480);
}

TEST (ChoiceCrossfader, RequestLogic)
{
    ChoiceCrossfader x;
    x.prepare (48000.0);
    EXPECT_FALSE (x.request (1)); // first choice: no fade, nothing to reset
    EXPECT_EQ (x.current, 1);
    EXPECT_EQ (x.remaining, 0);
    EXPECT_FALSE (x.request (1)); // already in force: not reset
    EXPECT_TRUE (x.request (2));
    EXPECT_EQ (x.current, 2);
    EXPECT_EQ (x.previous, 1);
    EXPECT_EQ (x.remaining, 480);

    x.snap (0);
    EXPECT_EQ (x.current, 0);
    EXPECT_EQ (x.previous, 0);
    EXPECT_EQ (x.remaining, 0);
}

TEST (ChoiceCrossfader, LinearFadeAcrossChunks)
{
    ChoiceCrossfader x;
    x.prepare (1000.0); // length 10
    ASSERT_EQ (x.length, 10);
    Recorder r;
    juce::AudioBuffer<float> scratch (2, 4);

    auto b = ones (2, 4);
    runChunk (x, r, b, scratch, 0);
    EXPECT_EQ (b.getSample (0, 0), 10.0f);
    EXPECT_TRUE (r.resets.empty());

    // Switch to choice 1 (×20): old ×10 fades out over 10 samples, w = (e + j + 1) / 10.
    std::vector<float> out;
    for (int chunk = 0; chunk < 4; ++chunk)
    {
        b = ones (2, 4);
        runChunk (x, r, b, scratch, 1);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ (b.getSample (0, j), b.getSample (1, j));
            out.push_back (b.getSample (0, j));
        }
    }
    ASSERT_EQ (r.resets, std::vector<int> { 1 });
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float w = std::min (1.0f, static_cast<float> (i + 1) / 10.0f);
        EXPECT_FLOAT_EQ (out[i], 10.0f + (20.0f - 10.0f) * w) << i;
    }
    EXPECT_EQ (x.remaining, 0);
    // Chunks: in place (0), fade (0 and 1 each) × 3, then in place (1).
    EXPECT_EQ (r.processed, (std::vector<int> { 0, 0, 1, 0, 1, 0, 1, 1 }));
}

TEST (ChoiceCrossfader, ChangeDuringFadeStartsFreshFadeFromInterruptedChoice)
{
    ChoiceCrossfader x;
    x.prepare (1000.0);
    Recorder r;
    juce::AudioBuffer<float> scratch (1, 4);
    auto b = ones (1, 4);
    runChunk (x, r, b, scratch, 0);
    b = ones (1, 4);
    runChunk (x, r, b, scratch, 1);
    EXPECT_EQ (x.remaining, 6);
    b = ones (1, 4);
    runChunk (x, r, b, scratch, 2);
    EXPECT_EQ (x.previous, 1);
    EXPECT_EQ (x.current, 2);
    EXPECT_EQ (x.remaining, 6);
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 20.0f + 10.0f * 0.1f);
    EXPECT_EQ (r.resets, (std::vector<int> { 1, 2 }));
}

TEST (ChoiceCrossfader, ScratchTooSmallProcessesInPlace)
{
    ChoiceCrossfader x;
    x.prepare (1000.0);
    Recorder r;
    juce::AudioBuffer<float> scratch (1, 2);
    auto b = ones (2, 4);
    runChunk (x, r, b, scratch, 0);
    b = ones (2, 4);
    runChunk (x, r, b, scratch, 2);
    EXPECT_EQ (x.remaining, 0);
    EXPECT_EQ (b.getSample (1, 0), 30.0f);
    EXPECT_EQ (r.resets, std::vector<int> { 2 });
}

TEST (ChoiceCrossfader, ClearedBufferZeroesScratch)
{
    ChoiceCrossfader x;
    x.prepare (1000.0);
    Recorder r;
    juce::AudioBuffer<float> scratch (1, 4);
    juce::FloatVectorOperations::fill (scratch.getWritePointer (0), 5.0f, 4);
    auto b = ones (1, 4);
    runChunk (x, r, b, scratch, 0);
    b.clear();
    ASSERT_TRUE (b.hasBeenCleared());
    runChunk (x, r, b, scratch, 1);
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ (scratch.getSample (0, j), 0.0f);
        EXPECT_EQ (b.getSample (0, j), 0.0f);
    }
}
