// The host's own bypass (the wrapper's "Bypass", the thirteenth parameter) through the built VST3:
// a DAW that compensates the plug-in's latency must get the input back delayed by exactly that
// latency, and engaging or releasing it must fade like the plug-in's own BYPASS.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>

using namespace veranto;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

std::unique_ptr<juce::AudioPluginInstance> loadPrepared (double rate, int block, int channels)
{
    juce::String error;
    auto plugin = PluginHost::load (bundle, rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return nullptr;

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (plugin->setBusesLayout (layout));
    return plugin;
}

void prepare (juce::AudioPluginInstance& plugin, double rate, int block)
{
    plugin.prepareToPlay (rate, block);
    PluginHost::pumpMessages (200); // the latency reaches the host asynchronously
}

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name && p != plugin.getBypassParameter())
            return p;
    return nullptr;
}

// Settings under which the processed signal is far from the input.
void engageEverything (juce::AudioPluginInstance& plugin)
{
    for (const auto& [name, normalised] : { std::pair { "In Gain", 0.9f },
                                            { "Input Source", 1.0f },
                                            { "Madera", 1.0f },
                                            { "Compresor", 0.8f },
                                            { "Out Gain", 0.3f } })
        parameter (plugin, name)->setValueNotifyingHost (normalised);
}

juce::AudioBuffer<float> noise (int channels, int length, unsigned seed)
{
    juce::AudioBuffer<float> x (channels, length);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            x.setSample (ch, i, d (rng));
    return x;
}

// Plays the input through in blocks; before the block that starts at a sample listed in
// `changes`, that change is made (parameter changes reach the plug-in with its next block).
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int block,
                               const std::map<int, std::function<void()>>& changes = {})
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    auto next = changes.begin();

    for (int pos = 0; pos < input.getNumSamples();)
    {
        if (next != changes.end() && next->first <= pos)
            (next++)->second();

        int n = juce::jmin (block, input.getNumSamples() - pos);
        if (next != changes.end())
            n = juce::jmin (n, next->first - pos);

        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), pos, n);
        plugin.processBlock (view, midi);
        pos += n;
    }
    return output;
}

// Output sample i equals input sample i - latency (silence before), bit for bit.
void expectDelayedCopy (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency,
                        int from, int to)
{
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            ASSERT_EQ (output.getSample (ch, i), i >= latency ? input.getSample (ch, i - latency) : 0.0f)
                << "channel " << ch << ", sample " << i;
}
} // namespace

TEST (HostBypass, OutputIsTheInputDelayedByTheReportedLatency)
{
    struct Case
    {
        double rate;
        int block, channels;
    };
    for (const auto& c :
         { Case { 44100.0, 37, 2 }, Case { 96000.0, 101, 1 }, Case { 96000.0, 512, 2 }, Case { 44100.0, 1, 2 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block) + ", " + juce::String (c.channels)
                      + " ch");
        auto plugin = loadPrepared (c.rate, c.block, c.channels);
        ASSERT_NE (plugin, nullptr);
        engageEverything (*plugin);
        plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
        prepare (*plugin, c.rate, c.block);
        const int latency = plugin->getLatencySamples();
        ASSERT_GT (latency, 0);

        const auto input = noise (c.channels, c.block == 1 ? 2000 : 20000, 11);
        const auto output = play (*plugin, input, c.block);
        expectDelayedCopy (input, output, latency, 0, input.getNumSamples());
    }
}

TEST (HostBypass, TogglingFadesExactlyLikeThePluginsOwnBypass)
{
    constexpr double rate = 48000.0;
    constexpr int block = 100;
    const auto input = noise (2, 48000, 5);
    const int engageAt = 12000, releaseAt = 30000;

    auto viaHost = loadPrepared (rate, block, 2);
    auto viaParameter = loadPrepared (rate, block, 2);
    ASSERT_TRUE (viaHost != nullptr && viaParameter != nullptr);
    for (auto* plugin : { viaHost.get(), viaParameter.get() })
    {
        engageEverything (*plugin);
        prepare (*plugin, rate, block);
    }

    auto* hostBypass = viaHost->getBypassParameter();
    auto* ownBypass = parameter (*viaParameter, "Bypass");
    ASSERT_NE (ownBypass, nullptr);
    const auto a = play (*viaHost, input, block,
                         { { engageAt, [&] { hostBypass->setValueNotifyingHost (1.0f); } },
                           { releaseAt, [&] { hostBypass->setValueNotifyingHost (0.0f); } } });
    const auto b = play (*viaParameter, input, block,
                         { { engageAt, [&] { ownBypass->setValueNotifyingHost (1.0f); } },
                           { releaseAt, [&] { ownBypass->setValueNotifyingHost (0.0f); } } });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    // Between the fades, the delayed input itself; and the plug-in's own BYPASS stayed off.
    const int fadeSamples = (int) (0.015 * rate);
    expectDelayedCopy (input, a, viaHost->getLatencySamples(), engageAt + fadeSamples + block, releaseAt);
    EXPECT_EQ (parameter (*viaHost, "Bypass")->getValue(), 0.0f);
}

TEST (HostBypass, EngagingIsAFadeNotAStep)
{
    // A constant input: the processed signal settles near zero (the high-pass removes it), the
    // bypassed one is the constant itself, so a hard switch would be a step of the full level.
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    constexpr float level = 0.5f;
    juce::AudioBuffer<float> input (2, 24000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (input.getWritePointer (ch), level, input.getNumSamples());

    auto plugin = loadPrepared (rate, block, 2);
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, rate, block);
    const int engageAt = 19200; // 0.4 s: settled
    const auto output = play (*plugin, input, block,
                              { { engageAt, [&] { plugin->getBypassParameter()->setValueNotifyingHost (1.0f); } } });

    const int fadeSamples = (int) (0.015 * rate);
    float largestStep = 0.0f;
    for (int i = engageAt - block; i < input.getNumSamples(); ++i)
        largestStep = juce::jmax (largestStep, std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));

    EXPECT_LT (std::abs (output.getSample (0, engageAt - 1)), 0.01f) << "processed signal settled near zero";
    EXPECT_EQ (output.getSample (0, input.getNumSamples() - 1), level) << "bypassed: the input itself";
    EXPECT_LE (largestStep, 1.05f * level / (float) fadeSamples) << "a linear fade over 15 ms at most";
}

TEST (HostBypass, ProjectSavedBypassedRestoresBypassedAndAligned)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    juce::MemoryBlock project;
    {
        auto saved = loadPrepared (rate, block, 2);
        ASSERT_NE (saved, nullptr);
        engageEverything (*saved);
        saved->getBypassParameter()->setValueNotifyingHost (1.0f);
        PluginHost::pumpMessages (100);
        saved->getStateInformation (project);
    }

    auto restored = loadPrepared (rate, block, 2);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (project.getData(), (int) project.getSize());
    PluginHost::pumpMessages (100);
    EXPECT_EQ (restored->getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (parameter (*restored, "Bypass")->getValue(), 0.0f) << "the plug-in's own BYPASS is not touched";
    prepare (*restored, rate, block);

    // Bypassed from the very first sample: no fade in from the processed signal.
    const auto input = noise (2, 9600, 3);
    const auto output = play (*restored, input, block);
    expectDelayedCopy (input, output, restored->getLatencySamples(), 0, input.getNumSamples());
}
