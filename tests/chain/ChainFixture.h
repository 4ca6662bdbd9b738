/*
 * Test helpers that drive the processor the way a host would. setParam moves a parameter by its
 * plain value, prepare fixes a mono or stereo layout before prepareToPlay, and run feeds a signal
 * through processBlock in host-sized blocks. Call prepare before run.
 */
#pragma once

#include "common/FilterLabel.h"
#include "common/SignalAnalysis.h"
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace veranto;

namespace chain_test
{
using namespace signal_test;

inline void setParam (VerantoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    // convertTo0to1 maps the plain value (such as dB) into the 0 to 1 range that
    // setValueNotifyingHost takes.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Sets the channel layout (1 or 2) and prepares.
inline void prepare (VerantoAudioProcessor& p, double rate, int block, int channels = 2)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // EXPECT rather than ASSERT, so a rejected layout is reported but preparation still goes
    // ahead.
    EXPECT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (rate, block);
}

// Runs a mono signal through the processor (copied to every channel) in blocks; returns channel 0.
inline std::vector<float> run (VerantoAudioProcessor& p, const std::vector<float>& input, int block, int channels = 2)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
    {
        // The last block is shorter when the input is not a whole number of blocks: 1000 samples
        // in blocks of 512 run as 512, then 488.
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - pos);
        // Resizing with avoidReallocating reuses the buffer's memory when the last block shrinks.
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input.data() + pos, n);
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) pos);
    }
    return out;
}

} // namespace chain_test
