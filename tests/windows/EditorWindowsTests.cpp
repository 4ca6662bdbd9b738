// The Windows module's editor opened through the VST3 wrapper, as a Windows host opens it, while
// the instance keeps processing. Under Wine it needs a display (scripts/test-windows.sh runs the
// tests under Xvfb).
#include "PluginHost.h"

#include <gtest/gtest.h>

using namespace veranto;

TEST (HostEditorWindows, OpensAtTheDefaultSizeAndClosesWhileProcessing)
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (VERANTO_VST3_BUNDLE), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto processSomeBlocks = [&]
    {
        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (block * 256 + i)));
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    };

    // Twice: the second editor is built after the first one's update check and timers are gone.
    for (int open = 0; open < 2; ++open)
    {
        SCOPED_TRACE ("editor " + std::to_string (open));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        PluginHost::pumpMessages (300);
        EXPECT_EQ (editor->getWidth(), 650);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 4.0 / 3.0, 0.01);

        processSomeBlocks();
        editor.reset(); // deleted while on the desktop, as hosts do
        PluginHost::pumpMessages (50);
    }
    processSomeBlocks();
    plugin->releaseResources();
}
