// The VST3 and the LV2 unpacked from the Debian package, loaded from the package's plug-in folders
// as a host finds them there, against the build tree's bundles: the same settings and the same
// signal give the same samples. The package's root comes from VERANTO_PACKAGE_ROOT
// (tests/package/deb_tests.py unpacks the package there).
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

enum class Format
{
    vst3,
    lv2
};

juce::File packageRoot() { return juce::File (juce::SystemStats::getEnvironmentVariable ("VERANTO_PACKAGE_ROOT", {})); }

juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> x (2, 24000); // 0.5 s of noise over a low tone, loud enough to compress
    std::mt19937 rng (24);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    for (int i = 0; i < x.getNumSamples(); ++i)
    {
        const auto v = noise (rng) + 0.4f * (float) std::sin (2 * juce::MathConstants<double>::pi * 110.0 * i / rate);
        x.setSample (0, i, v);
        x.setSample (1, i, -0.6f * v);
    }
    return x;
}

// Settings that engage every stage: a voicing, both filters, the compressor before the tone stages
// and all four tone controls, each set by the text a host shows.
const std::pair<const char*, const char*> engagedSettings[] = {
    { "In Gain", "6" },
    { "Input Source", "LINE 1" },
    { "HPF", "80 Hz (18 dB/oct)" },
    { "LPF", "12 kHz (18 dB/oct)" },
    { "Compresor", "0.6" },
    { "Comp Routing", "Pre" },
    { "Cuerpo", "4" },
    { "Madera", "-3" },
    { "Foco", "2.5" },
    { "Brillo", "5" },
};

std::unique_ptr<juce::AudioPluginInstance> load (Format format, const juce::File& bundle, juce::String& error)
{
    if (format == Format::vst3)
        return PluginHost::load (bundle, rate, block, error);
    return PluginHost::loadLv2 (bundle, VERANTO_LV2_URI, rate, block, error);
}

// Whether the process has mapped a shared object from inside the bundle: proof of which copy runs.
bool isMappedFrom (const juce::File& bundle)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (bundle.getFullPathName() + "/");
}

// Loads the bundle, applies the settings after preparing (the framework's LV2 host makes a new
// instance when it prepares) and plays the signal through it in blocks.
juce::AudioBuffer<float> render (Format format, const juce::File& bundle)
{
    juce::String error;
    auto plugin = load (format, bundle, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }
    EXPECT_TRUE (isMappedFrom (bundle)) << bundle.getFullPathName();

    plugin->prepareToPlay (rate, block);
    for (const auto& [name, text] : engagedSettings)
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name && p != plugin->getBypassParameter())
                parameter = p;
        if (parameter == nullptr)
        {
            ADD_FAILURE() << "no parameter " << name;
            return {};
        }
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    PluginHost::pumpMessages (100);

    auto out = testSignal();
    juce::MidiBuffer midi;
    for (int pos = 0; pos < out.getNumSamples(); pos += block)
    {
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, pos,
                                       juce::jmin (block, out.getNumSamples() - pos));
        plugin->processBlock (view, midi);
    }
    plugin->releaseResources();
    return out;
}

struct Case
{
    const char* name;
    Format format;
    juce::File built;
    juce::String packaged; // inside the package's root
};
} // namespace

TEST (PackagedPlugins, RenderAsTheBuildTreesBundles)
{
    const auto root = packageRoot();
    ASSERT_TRUE (root.getChildFile ("usr").isDirectory()) << "VERANTO_PACKAGE_ROOT is no unpacked package";

    const Case cases[] = {
        { "VST3", Format::vst3, juce::File (VERANTO_VST3_BUNDLE), "usr/lib/vst3/ORU Veranto.vst3" },
        { "LV2", Format::lv2, juce::File (VERANTO_LV2_BUNDLE), "usr/lib/lv2/ORU Veranto.lv2" },
    };
    const auto input = testSignal();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto built = render (c.format, c.built);
        const auto packaged = render (c.format, root.getChildFile (c.packaged));
        ASSERT_EQ (built.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (packaged.getNumSamples(), input.getNumSamples());

        int differing = 0, changedByPlugin = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                differing +=
                    std::memcmp (built.getReadPointer (ch, i), packaged.getReadPointer (ch, i), sizeof (float)) != 0;
                changedByPlugin += std::abs (packaged.getSample (ch, i) - input.getSample (ch, i)) > 1.0e-3f;
            }
        EXPECT_EQ (differing, 0) << "samples that differ from the build tree's render";
        // The settings took effect: most samples are far from the input.
        EXPECT_GT (changedByPlugin, input.getNumSamples());
    }
}
