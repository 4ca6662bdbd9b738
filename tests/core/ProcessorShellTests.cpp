/*
 * Covers the processor's frame around the signal chain: which bus layouts it accepts, its fixed
 * answers to host queries, how prepareToPlay clamps rate and block size, how blocks longer than
 * prepared are split, and that blocks before prepare pass through unchanged. Each test or case
 * builds its own processor, so no state carries between them.
 */
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

using namespace veranto;

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input bus and one output bus.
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
    // Only matching mono or stereo pairs are accepted; mixed widths, surround, quad and disabled
    // buses are refused.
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
    // Only queries the layout; the buses in force stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // A bus list that is empty counts as disabled.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noInput));

    // A new processor starts at stereo in and out, on buses named Input and Output.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    // A refused layout leaves the one in force.
    EXPECT_FALSE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    // After mono to mono is accepted, the processor has one output channel.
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
    // Before any prepare, the block size reads 0 and the gain reduction 0 dB; the editor width
    // starts at 650.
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
        // Longer announcements are prepared for the internal maximum, 8192 samples.
        { 48000.0, 8193, 48000.0, 8192 },
        { 44100.0, 2147483647, 44100.0, 8192 },
    };
    for (const auto& c : cases)
    {
        VerantoAudioProcessor p;
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (p.getCurrentSampleRate(), c.expectedRate);
        EXPECT_EQ (p.getMaxBlockSize(), c.expectedBlock);
    }
}

// A host block longer than prepared is processed in chunks of the prepared size, in place: the
// output is exactly what the same audio gives in blocks of that size.
TEST (ProcessorShell, LongBlocksSoundExactlyAsTheirChunks)
{
    const struct
    {
        int prepared, hostBlock, expectedChunk;
    } cases[] = {
        { 256, 1000, 256 }, // 256, 256, 256, 232
        { 100, 301, 100 },
        { 0, 7, 1 }, // a non-positive block size means one sample at a time
        { 64, 64, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("prepared " + std::to_string (c.prepared) + ", host block " + std::to_string (c.hostBlock));
        VerantoAudioProcessor whole, chunked;
        for (auto* p : { &whole, &chunked })
        {
            // Both processors get the same non-default settings before prepare, so the chain
            // changes the audio and the comparison tests real processing.
            p->apvts.getParameter ("MADERA")->setValueNotifyingHost (1.0f);
            p->apvts.getParameter ("COMPRESOR")->setValueNotifyingHost (0.7f);
            p->prepareToPlay (48000.0, c.prepared);
        }

        juce::AudioBuffer<float> input (2, c.hostBlock);
        // Seeded with the block length, so both paths get the same input within a case.
        juce::Random random (c.hostBlock);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.hostBlock; ++i)
                input.setSample (ch, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> output (input);
        whole.processBlock (output, midi);

        juce::AudioBuffer<float> reference (input);
        for (int start = 0; start < c.hostBlock; start += c.expectedChunk)
        {
            // Each chunk refers to reference's memory from start onward, so the chunked processor
            // writes into reference in place; the last chunk takes only what remains.
            juce::AudioBuffer<float> chunk (reference.getArrayOfWritePointers(), 2, start,
                                            std::min (c.expectedChunk, c.hostBlock - start));
            chunked.processBlock (chunk, midi);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.hostBlock; ++i)
                ASSERT_EQ (output.getSample (ch, i), reference.getSample (ch, i))
                    << "channel " << ch << ", sample " << i;
    }
}

TEST (ProcessorShell, BlocksBeforePrepareStayUntouched)
{
    VerantoAudioProcessor p;
    // 5000 samples, more than any size prepared before, on a processor that was never prepared
    // (its block size reads 0).
    juce::AudioBuffer<float> buffer (2, 5000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5000; ++i)
            buffer.setSample (ch, i, 0.001f * (float) (i % 97) - 0.04f * (float) ch);
    const juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}
