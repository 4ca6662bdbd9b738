#include "dsp/ChoiceCrossfader.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace veranto;

namespace
{
// Choice k multiplies by (k + 1) × 10: easy to tell apart in the mix.
struct Recorder
{
    std::vector<std::pair<int, int>> entered; // (incoming, outgoing)
    std::vector<int> processed;

    void process (int k, ChannelPair audio)
    {
        processed.push_back (k);
        for (int c = 0; c < audio.channels; ++c)
            juce::FloatVectorOperations::multiply (audio.channel (c), static_cast<float> ((k + 1) * 10), audio.samples);
    }
};

void runChunk (ChoiceCrossfader& x, Recorder& r, juce::AudioBuffer<float>& buffer, int choice)
{
    x.process (
        ChannelPair::of (buffer), choice,
        [&] (int incoming, int outgoing) {
            r.entered.push_back ({ incoming, outgoing });
        },
        [&] (int k, ChannelPair audio) { r.process (k, audio); });
}

juce::AudioBuffer<float> ones (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, samples);
    return b;
}

// A fade of 10 samples, chunks of up to maxBlockSize.
ChoiceCrossfader prepared (int channels, int maxBlockSize)
{
    ChoiceCrossfader x;
    x.prepare ({ 1000.0, maxBlockSize, channels });
    return x;
}
} // namespace

TEST (ChoiceCrossfader, FadeLength)
{
    EXPECT_EQ (ChoiceCrossfader::lengthFor (44100.0), 441);
    EXPECT_EQ (ChoiceCrossfader::lengthFor (48000.0), 480);
    EXPECT_EQ (ChoiceCrossfader::lengthFor (96000.0), 960);
    EXPECT_EQ (ChoiceCrossfader::lengthFor (22050.0), 221); // 220.5 rounds up
    EXPECT_EQ (ChoiceCrossfader::lengthFor (10.0), 1);
}

TEST (ChoiceCrossfader, WhenAChoiceIsEnteredAndFaded)
{
    auto x = prepared (1, 64);
    Recorder r;
    auto b = ones (1, 4);
    runChunk (x, r, b, 1); // first choice: no fade, nothing entered
    runChunk (x, r, b, 1); // already in force: not entered again
    EXPECT_TRUE (r.entered.empty());
    EXPECT_EQ (r.processed, (std::vector<int> { 1, 1 }));

    r.processed.clear();
    runChunk (x, r, b, 2); // a change: entered before it runs, the outgoing choice runs too
    EXPECT_EQ (r.entered, (std::vector<std::pair<int, int>> { { 2, 1 } }));
    EXPECT_EQ (r.processed, (std::vector<int> { 1, 2 }));

    // Snapped: in force at once, nothing entered, no fade.
    r = {};
    x.snap (0);
    runChunk (x, r, b, 0);
    EXPECT_TRUE (r.entered.empty());
    EXPECT_EQ (r.processed, std::vector<int> { 0 });

    // Prepared again: the next choice is the first.
    x.prepare ({ 1000.0, 64, 1 });
    r = {};
    runChunk (x, r, b, 2);
    EXPECT_TRUE (r.entered.empty());
    EXPECT_EQ (r.processed, std::vector<int> { 2 });
}

TEST (ChoiceCrossfader, LinearFadeAcrossChunks)
{
    auto x = prepared (2, 4);
    Recorder r;

    auto b = ones (2, 4);
    runChunk (x, r, b, 0);
    EXPECT_EQ (b.getSample (0, 0), 10.0f);
    EXPECT_TRUE (r.entered.empty());

    // Switch to choice 1 (×20): old ×10 fades out over 10 samples, w = (e + j + 1) / 10.
    std::vector<float> out;
    for (int chunk = 0; chunk < 4; ++chunk)
    {
        b = ones (2, 4);
        runChunk (x, r, b, 1);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ (b.getSample (0, j), b.getSample (1, j));
            out.push_back (b.getSample (0, j));
        }
    }
    ASSERT_EQ (r.entered, (std::vector<std::pair<int, int>> { { 1, 0 } }));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float w = std::min (1.0f, static_cast<float> (i + 1) / 10.0f);
        EXPECT_FLOAT_EQ (out[i], 10.0f + (20.0f - 10.0f) * w) << i;
    }
    // Chunks: in place (0), fade (0 and 1 each) × 3, then in place (1).
    EXPECT_EQ (r.processed, (std::vector<int> { 0, 0, 1, 0, 1, 0, 1, 1 }));
}

TEST (ChoiceCrossfader, ChangeDuringFadeStartsFreshFadeFromInterruptedChoice)
{
    auto x = prepared (1, 4);
    Recorder r;
    auto b = ones (1, 4);
    runChunk (x, r, b, 0);
    b = ones (1, 4);
    runChunk (x, r, b, 1);
    b = ones (1, 4);
    runChunk (x, r, b, 2);
    // From ×20 to ×30, the fade starting afresh: w = (j + 1) / 10.
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ (b.getSample (0, j), 20.0f + 10.0f * static_cast<float> (j + 1) / 10.0f) << j;
    EXPECT_EQ (r.entered, (std::vector<std::pair<int, int>> { { 1, 0 }, { 2, 1 } }));
    EXPECT_EQ (r.processed, (std::vector<int> { 0, 0, 1, 1, 2 }));

    // Ten samples after the second change the fade is over: only choice 2 runs.
    for (int chunk = 0; chunk < 2; ++chunk)
    {
        b = ones (1, 4);
        runChunk (x, r, b, 2);
    }
    r.processed.clear();
    b = ones (1, 4);
    runChunk (x, r, b, 2);
    EXPECT_EQ (r.processed, std::vector<int> { 2 });
    EXPECT_EQ (b.getSample (0, 3), 30.0f);
}

TEST (ChoiceCrossfader, ChunkLongerThanPreparedSwitchesAtOnce)
{
    auto x = prepared (2, 2);
    Recorder r;
    auto b = ones (2, 4);
    runChunk (x, r, b, 0);
    b = ones (2, 4);
    runChunk (x, r, b, 2);
    EXPECT_EQ (b.getSample (1, 0), 30.0f);
    EXPECT_EQ (r.entered, (std::vector<std::pair<int, int>> { { 2, 0 } }));
    EXPECT_EQ (r.processed, (std::vector<int> { 0, 2 }));

    // The fade is given up, not put off: the next chunk that fits runs choice 2 alone.
    auto small = ones (2, 2);
    runChunk (x, r, small, 2);
    EXPECT_EQ (small.getSample (0, 0), 30.0f);
}

TEST (ChoiceCrossfader, OutgoingChoiceStartsFromTheChunkNotFromOldScratch)
{
    auto x = prepared (1, 4);
    Recorder r;
    auto b = ones (1, 4);
    runChunk (x, r, b, 0);
    // The outgoing choice's copy last held the ones of a fade; a silent chunk must fade silence.
    b = ones (1, 4);
    runChunk (x, r, b, 1);
    b.clear();
    runChunk (x, r, b, 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (b.getSample (0, j), 0.0f);
}
