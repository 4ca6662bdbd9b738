// A long session in one host process: instances created, played, edited, saved, restored and
// destroyed again and again. Built with AddressSanitizer in the test suite, whose leak check at
// exit covers everything these rounds leave behind.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

int rounds()
{
    return juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("VERANTO_LIFECYCLE_ROUNDS", "100").getIntValue());
}

bool haveDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
   #else
    return true;
   #endif
}
} // namespace

TEST (HostLifecycle, LoadPlayEditSaveRestoreUnloadManyTimes)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    const bool editors = haveDisplay();

    for (int round = 0; round < rounds(); ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::String error;
        auto plugin = PluginHost::load (bundle, 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;

        for (int i = 0; i < 12; ++i)
            plugin->getParameters()[i]->setValueNotifyingHost (normalised (rng));
        plugin->getBypassParameter()->setValueNotifyingHost (round % 2 == 0 ? 1.0f : 0.0f);

        plugin->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (block * 256 + i)));
            plugin->processBlock (buffer, midi);
        }

        if (editors && round % 10 == 0)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);
            PluginHost::pumpMessages (100);
            editor.reset(); // deleted while on the desktop, as hosts do
            PluginHost::pumpMessages (50);
        }

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        plugin->releaseResources();
        plugin.reset();

        // A new instance restores exactly what was saved, byte for byte.
        auto restored = PluginHost::load (bundle, 48000.0, 256, error);
        ASSERT_NE (restored, nullptr) << error;
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        PluginHost::pumpMessages (10);
        juce::MemoryBlock again;
        restored->getStateInformation (again);
        ASSERT_EQ (again, saved);
    }
}
