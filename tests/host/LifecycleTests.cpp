// A long session in one host process: instances created, played, edited, saved, restored and
// destroyed again and again. Built with AddressSanitizer in the test suite, whose leak check at
// exit covers everything these rounds leave behind.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

using namespace veranto;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

int rounds()
{
    return juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("VERANTO_LIFECYCLE_ROUNDS", "100").getIntValue());
}

// The largest output the engaged chain can give for a gain after it of outGainDb (derived stage by
// stage in tests/stress/OutputBound.h): the compressor's limiter (1.05) through its down-sampler
// (worst-case gain 3.13), then with "Pre" routing the tone stages (worst-case gain at most 106).
// The gain is known to within half its 0.1 dB step.
double outputBound (float outGainDb, bool toneStagesAfterLimiter)
{
    constexpr double limited = 1.05 * 3.13;
    constexpr double toneStagesGain = 106.0;
    return limited * (toneStagesAfterLimiter ? toneStagesGain : 1.0) * std::pow (10.0, (outGainDb + 0.05) / 20.0);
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
    // The editor rounds are part of the session: without a display they would silently go.
    ASSERT_TRUE (haveDisplay()) << "needs an X display: run under tools/xvfb-run-with-wm.sh (ctest does)";

    constexpr int blockSize = 256, blocks = 8;
    const auto input = [] (int n) { return 0.3f * std::sin (0.05f * (float) n); };

    for (int round = 0; round < rounds(); ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::String error;
        auto plugin = PluginHost::load (bundle, 48000.0, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        auto& params = plugin->getParameters();
        for (auto* param : params)
            if (param != plugin->getBypassParameter())
                param->setValueNotifyingHost (normalised (rng));
        plugin->getBypassParameter()->setValueNotifyingHost (round % 2 == 0 ? 1.0f : 0.0f);

        // Host order: BYPASS first, OUT_GAIN (-24 .. 24 dB) third, COMP_ROUTING (Pre, Post) last.
        for (const auto& [index, name] : { std::pair { 0, "Bypass" }, { 2, "Out Gain" }, { 11, "Comp Routing" } })
            ASSERT_EQ (params[index]->getName (100), juce::String (name));
        const bool bypassed = round % 2 == 0 || params[0]->getValue() >= 0.5f;
        const float outGainDb = -24.0f + 48.0f * params[2]->getValue();
        const bool pre = params[11]->getValue() < 0.5f;

        plugin->prepareToPlay (48000.0, blockSize);
        for (int wait = 0; wait < 200 && plugin->getLatencySamples() <= 0; ++wait)
            PluginHost::pumpMessages (10); // the latency may reach the host asynchronously
        const int latency = plugin->getLatencySamples();
        ASSERT_GT (latency, 0);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        bool differsFromDry = false;
        for (int block = 0; block < blocks; ++block)
        {
            double sumSquares = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, input (block * blockSize + i));
            plugin->processBlock (buffer, midi);

            // Settings made before prepareToPlay hold from the first sample, bypass included
            // (no fade in): bypassed, the output is the input delayed by the reported latency.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const int n = block * blockSize + i;
                    const float y = buffer.getSample (ch, i);
                    const float dry = n >= latency ? input (n - latency) : 0.0f;
                    if (bypassed)
                        ASSERT_EQ (y, dry) << "channel " << ch << ", sample " << n;
                    else
                        ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= outputBound (outGainDb, pre))
                            << y << " at channel " << ch << ", sample " << n;
                    sumSquares += (double) y * y;
                    differsFromDry = differsFromDry || y != dry;
                }
            if (! bypassed)
                ASSERT_GT (sumSquares, 0.0) << "engaged chain gave a silent block " << block;
        }
        if (! bypassed)
            EXPECT_TRUE (differsFromDry) << "engaged chain gave the dry signal";

        if (round % 10 == 0)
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
