// What a DAW sees: the built VST3 bundle loaded through JUCE's VST3 hosting.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

// Defaults to 48 kHz and 512-sample blocks. A failed load is recorded as a non-fatal expectation
// and still returns null, so each caller must ASSERT on the result before using it.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto instance = PluginHost::load (bundle, rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Matches the name truncated to 100 characters and returns the first match in host order. Two
// parameters are named "Bypass" (index 0 and the host bypass last), so this always finds the one
// at index 0, never the host bypass.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

// Builds a layout with exactly one input bus and one output bus, the shape every case in this file
// asks about.
juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST (Host, DescriptionAsScanned)
{
    juce::String error;
    auto d = PluginHost::describe (bundle, error);
    ASSERT_NE (d, nullptr) << error;
    EXPECT_EQ (d->name, "ORU Veranto");
    EXPECT_EQ (d->manufacturerName, "Velmorand");
    EXPECT_EQ (d->version, "1.0.0");
    EXPECT_EQ (d->category, "Fx|EQ");
    EXPECT_EQ (d->pluginFormatName, "VST3");
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
}

TEST (Host, ParametersInOrderWithHostBypassLast)
{
    auto p = loadPlugin();
    ASSERT_NE (p, nullptr);
    // Thirteen names in host order: the first "Bypass" is the plug-in's own, the last is the
    // wrapper's host bypass.
    const char* expected[] = { "Bypass", "In Gain", "Out Gain", "Input Source", "HPF",          "LPF",   "Cuerpo",
                               "Madera", "Foco",    "Brillo",   "Compresor",    "Comp Routing", "Bypass" };
    const auto& params = p->getParameters();
    // A fatal size check, so the loop below never indexes past the end of expected.
    ASSERT_EQ (params.size(), (int) std::size (expected));
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (100), expected[i]) << "index " << i;

    EXPECT_EQ (params.getLast(), p->getBypassParameter());
    EXPECT_EQ (params[1]->getLabel(), "dB");
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "0.0");
    // Index 4 is HPF; its default shows both frequency and slope in one text.
    EXPECT_EQ (params[4]->getCurrentValueAsText(), "50 Hz (18 dB/oct)");
    // Index 10 is Compresor, shown with three decimals.
    EXPECT_EQ (params[10]->getCurrentValueAsText(), "0.000");
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_TRUE (p->hasEditor());
}

TEST (Host, Layouts)
{
    auto p = loadPlugin();
    ASSERT_NE (p, nullptr);
    using Set = juce::AudioChannelSet;
    // Only matching mono-to-mono or stereo-to-stereo layouts are accepted; a mismatched channel
    // count or a surround set is refused.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p->checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Host, ProcessesBlocksOfVaryingSize)
{
    for (int channels : { 1, 2 })
    {
        // A fresh instance for each channel count, so the layout is set before the first
        // prepareToPlay.
        auto p = loadPlugin (48000.0, 512);
        ASSERT_NE (p, nullptr);
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (p->setBusesLayout (layout (set, set)));
        p->prepareToPlay (48000.0, 512);
        // Lets queued messages run, so the latency reported after prepare has reached the host
        // before it is read.
        PluginHost::pumpMessages (200);
        const int latency = p->getLatencySamples();
        EXPECT_GE (latency, 0);

        std::mt19937 rng (7);
        juce::MidiBuffer midi;
        // Carried across blocks, so the 440 Hz sine stays continuous whatever the block sizes;
        // each sample adds 2π·440/48000, about 0.0576 rad.
        double phase = 0.0;
        // Within the maximum prepared with, as VST3 asks; longer blocks: HostBlockContractTests.
        for (int size : { 512, 1, 37, 256, 511, 64, 3, 512 })
        {
            juce::AudioBuffer<float> buffer (channels, size);
            for (int i = 0; i < size; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0)
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (phase));
            p->processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < size; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << size;
        }
        // The reported latency must not depend on the block sizes just played.
        EXPECT_EQ (p->getLatencySamples(), latency);
        p->releaseResources();
    }
}

TEST (Host, StateRoundTripIncludingHostBypass)
{
    auto source = loadPlugin();
    ASSERT_NE (source, nullptr);

    const std::pair<const char*, float> values[] = {
        { "In Gain", 0.8f },     { "Input Source", 1.0f }, { "Cuerpo", 0.25f },
        { "Compresor", 0.637f }, { "Comp Routing", 0.0f },
    };
    for (const auto& [name, normalised] : values)
    {
        auto* param = findParameter (*source, name);
        ASSERT_NE (param, nullptr) << name;
        param->setValueNotifyingHost (normalised);
    }
    // Set through getBypassParameter, because findParameter ("Bypass") would return the plug-in's
    // own switch at index 0.
    source->getBypassParameter()->setValueNotifyingHost (1.0f);
    // Gives the parameter changes time to reach the plug-in before its state is read.
    PluginHost::pumpMessages (100);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto target = loadPlugin();
    ASSERT_NE (target, nullptr);
    target->setStateInformation (state.getData(), (int) state.getSize());
    PluginHost::pumpMessages (100);

    // Compares every index, the host bypass included, to within 1e-6 of the normalised value.
    for (int i = 0; i < source->getParameters().size(); ++i)
        EXPECT_NEAR (target->getParameters()[i]->getValue(), source->getParameters()[i]->getValue(), 1e-6)
            << source->getParameters()[i]->getName (100);
    EXPECT_EQ (target->getBypassParameter()->getValue(), 1.0f);

    juce::MemoryBlock again;
    target->getStateInformation (again);
    // Saving the restored state again must give the very same bytes, so the round trip loses and
    // adds nothing.
    EXPECT_EQ (again, state);
}

// A project saved by the build before the parameters were put in groups (tests/host/data, the
// framework host's state: the plug-in's component state with the host bypass, and the
// controller's), made with the settings below. It loads the same, and today's build saves those
// settings as the very same bytes.
TEST (Host, ProjectSavedBeforeTheGroupsLoadsAndSavesTheSame)
{
    juce::MemoryBlock saved;
    // Fatal if the fixture file is absent, since every later check depends on it.
    ASSERT_TRUE (
        juce::File (VERANTO_HOST_TEST_DATA).getChildFile ("project-state-before-groups.bin").loadFileAsData (saved));

    // The normalised value written to each parameter and the text it must then display.
    struct Setting
    {
        float normalised;
        const char* text;
    };
    // In host order; the host bypass last.
    const Setting settings[] = {
        { 1.0f, "On" },
        { 0.375f, "-6.0" },
        { 0.625f, "6.0" },
        { 0.5f, "LINE 1" },
        { 0.0f, "125 Hz (6 dB/oct)" },
        { 0.5f, "12 kHz (18 dB/oct)" },
        { 0.75f, "6.0" },
        { 0.25f, "-6.0" },
        { 0.625f, "3.0" },
        { 0.8f, "9.0" },
        { 0.42f, "0.420" },
        { 0.0f, "Pre" },
        { 1.0f, "On" },
    };

    auto loaded = loadPlugin();
    ASSERT_NE (loaded, nullptr);
    // Loads the old bytes into a fresh instance; pumping then lets the parameter objects pick up
    // the new values.
    loaded->setStateInformation (saved.getData(), (int) saved.getSize());
    PluginHost::pumpMessages (100);
    const auto& params = loaded->getParameters();
    ASSERT_EQ (params.size(), (int) std::size (settings));
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getCurrentValueAsText(), settings[i].text) << params[i]->getName (100);

    juce::MemoryBlock again;
    loaded->getStateInformation (again);
    EXPECT_EQ (again, saved) << "saved again after loading";

    // A second instance that never sees the old bytes. Its state must come out identical to them
    // once it is given the same settings.
    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    for (int i = 0; i < fresh->getParameters().size(); ++i)
        fresh->getParameters()[i]->setValueNotifyingHost (settings[i].normalised);
    PluginHost::pumpMessages (100);
    juce::MemoryBlock written;
    fresh->getStateInformation (written);
    EXPECT_EQ (written, saved) << "the same settings saved by this build";
}

int main (int argc, char** argv)
{
    // Brings up JUCE's GUI and message system for the whole run; plug-in hosting and pumpMessages
    // rely on it.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
