// The LV2 build as an LV2 host drives it (the framework's LV2 hosting, which reads the bundle's
// Turtle files as any LV2 host does): each selector set to a choice's label goes to that choice,
// measured against the VST3 build set to the same choice; the host's bypass keeps the timing.
// Parameters are set after preparing: the framework's LV2 host makes a new plug-in instance when
// it prepares (as some DAWs do on a rate change) and carries over only the saved state.
#include "PluginHost.h"

#include <gtest/gtest.h>

#if JUCE_PLUGINHOST_LV2

# include <random>

using namespace veranto;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> x (2, 14400); // 0.3 s of noise with a low and a high tone
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    for (int i = 0; i < x.getNumSamples(); ++i)
    {
        const auto t = (double) i / rate;
        const auto v = noise (rng) + 0.2f * (float) std::sin (2 * juce::MathConstants<double>::pi * 70.0 * t)
                       + 0.1f * (float) std::sin (2 * juce::MathConstants<double>::pi * 11000.0 * t);
        x.setSample (0, i, v);
        x.setSample (1, i, -0.7f * v);
    }
    return x;
}

juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name && p != plugin.getBypassParameter())
            return p;
    return nullptr;
}

juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < out.getNumSamples(); pos += block)
    {
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, pos,
                                       juce::jmin (block, out.getNumSamples() - pos));
        plugin.processBlock (view, midi);
    }
    return out;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::String error;
    auto plugin = PluginHost::loadLv2 (juce::File (VERANTO_LV2_BUNDLE), VERANTO_LV2_URI, rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (VERANTO_VST3_BUNDLE), rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// The tone settings under which every choice of every selector changes the output: the
// compressor and a tone stage engaged, so that Pre and Post differ too.
void engage (juce::AudioPluginInstance& plugin, bool lv2)
{
    auto* compresor = byName (plugin, "Compresor");
    auto* cuerpo = byName (plugin, "Cuerpo");
    ASSERT_TRUE (compresor != nullptr && cuerpo != nullptr);
    compresor->setValueNotifyingHost (lv2 ? compresor->getValueForText ("0.8") : 0.8f);
    cuerpo->setValueNotifyingHost (lv2 ? cuerpo->getValueForText ("6") : 0.75f);
}
} // namespace

TEST (Lv2Host, EachSelectorLabelSelectsThatChoice)
{
    const struct
    {
        const char* name;
        juce::StringArray labels;
    } selectors[] = {
        { "Input Source", { "MIC", "LINE 1", "LINE 2" } },
        { "HPF", { "125 Hz (6 dB/oct)", "80 Hz (18 dB/oct)", "50 Hz (18 dB/oct)" } },
        { "LPF", { "8 kHz (12 dB/oct)", "12 kHz (18 dB/oct)", "16 kHz (18 dB/oct)" } },
        { "Comp Routing", { "Pre", "Post" } },
    };
    const auto input = testSignal();

    for (const auto& selector : selectors)
    {
        // The VST3 build at each choice, set by index: the references.
        std::vector<juce::AudioBuffer<float>> references;
        for (int k = 0; k < selector.labels.size(); ++k)
        {
            auto vst3 = loadVst3();
            ASSERT_NE (vst3, nullptr);
            vst3->prepareToPlay (rate, block);
            engage (*vst3, false);
            byName (*vst3, selector.name)->setValueNotifyingHost ((float) k / (float) (selector.labels.size() - 1));
            references.push_back (play (*vst3, input));
        }

        for (int k = 0; k < selector.labels.size(); ++k)
        {
            SCOPED_TRACE (juce::String (selector.name) + " = " + selector.labels[k]);
            auto lv2 = loadLv2();
            ASSERT_NE (lv2, nullptr);
            lv2->prepareToPlay (rate, block);
            engage (*lv2, true);
            auto* param = byName (*lv2, selector.name);
            ASSERT_NE (param, nullptr);
            // What a host's menu does: the value of the scale point with that label.
            param->setValueNotifyingHost (param->getValueForText (selector.labels[k]));
            EXPECT_EQ (param->getText (param->getValue(), 100), selector.labels[k]);
            const auto output = play (*lv2, input);

            for (int other = 0; other < selector.labels.size(); ++other)
            {
                const auto difference = largestDifference (output, references[(size_t) other]);
                if (other == k)
                    EXPECT_LT (difference, 1.0e-6f) << "against the VST3 at " << selector.labels[other];
                else
                    EXPECT_GT (difference, 1.0e-3f) << "against the VST3 at " << selector.labels[other];
            }
        }
    }
}

TEST (Lv2Host, HostBypassIsTheInputDelayedByTheLatency)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_TRUE (lv2 != nullptr && vst3 != nullptr);
    vst3->prepareToPlay (rate, block);
    PluginHost::pumpMessages (200);
    const int latency = vst3->getLatencySamples();
    ASSERT_GT (latency, 0);

    lv2->prepareToPlay (rate, block);
    engage (*lv2, true);
    ASSERT_NE (lv2->getBypassParameter(), nullptr) << "the enabled port";
    lv2->getBypassParameter()->setValueNotifyingHost (1.0f);

    const auto input = testSignal();
    const auto output = play (*lv2, input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), i >= latency ? input.getSample (ch, i - latency) : 0.0f)
                << "channel " << ch << ", sample " << i;
}

#endif // JUCE_PLUGINHOST_LV2
