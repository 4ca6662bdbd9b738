#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Records every chunk handed to the chain: its length and where it starts in memory.
class ChunkRecorder : public VerantoAudioProcessor
{
public:
    struct Chunk
    {
        int numSamples;
        const float* firstSample;
    };
    std::vector<Chunk> chunks;

protected:
    void processChain (juce::AudioBuffer<float>& buffer) override
    {
        chunks.push_back ({ buffer.getNumSamples(), buffer.getReadPointer (0) });
        VerantoAudioProcessor::processChain (buffer);
    }
};

juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST (ProcessorShell, BusLayouts)
{
    VerantoAudioProcessor p;
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // A bus list that is empty counts as disabled.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noInput));

    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    // A refused layout leaves the one in force.
    EXPECT_FALSE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_TRUE (p.setBusesLayout (layout (Set::mono(), Set::mono())));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorShell, FixedAnswers)
{
    VerantoAudioProcessor p;
    EXPECT_EQ (p.getName(), "ORU Veranto");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.editorWidth.load(), 650);
    EXPECT_EQ (p.getMaxBlockSize(), 0);
    EXPECT_EQ (p.getGainReductionDb(), 0.0f);
}

TEST (ProcessorShell, PrepareClampsRateAndBlockSize)
{
    const struct
    {
        double rate;
        int block;
        double expectedRate;
        int expectedBlock;
    } cases[] = {
        { 48000.0, 512, 48000.0, 512 },
        { 0.0, 256, 44100.0, 256 },
        { -1.0, 0, 44100.0, 1 },
        { 96000.0, -5, 96000.0, 1 },
    };
    for (const auto& c : cases)
    {
        VerantoAudioProcessor p;
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (p.getCurrentSampleRate(), c.expectedRate);
        EXPECT_EQ (p.getMaxBlockSize(), c.expectedBlock);
    }
}

TEST (ProcessorShell, LongBlocksAreSplitInPlace)
{
    ChunkRecorder p;
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    ASSERT_EQ (p.chunks.size(), 4u);
    const int expected[] = { 256, 256, 256, 232 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.chunks[i].numSamples, expected[i]);
        EXPECT_EQ (p.chunks[i].firstSample, buffer.getReadPointer (0) + 256 * (int) i) << "chunk " << i;
    }
}

TEST (ProcessorShell, BlockBeforePrepareIsOnePiece)
{
    ChunkRecorder p;
    juce::AudioBuffer<float> buffer (2, 5000);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    ASSERT_EQ (p.chunks.size(), 1u);
    EXPECT_EQ (p.chunks[0].numSamples, 5000);
}

TEST (ProcessorShell, NonPositiveBlockSizeProcessesSampleBySample)
{
    ChunkRecorder p;
    p.prepareToPlay (44100.0, 0);
    juce::AudioBuffer<float> buffer (2, 7);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    ASSERT_EQ (p.chunks.size(), 7u);
    for (const auto& c : p.chunks)
        EXPECT_EQ (c.numSamples, 1);
}
