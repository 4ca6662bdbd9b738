// Everything a session does at once: the audio thread processes blocks of random length with
// host automation arriving from another thread, while the message thread opens, resizes and
// closes the editor, saves and restores the state, and the editor's version checks talk to a
// loopback server. Built with ThreadSanitizer in the test suite.
#include "editor/VerantoAudioProcessorEditor.h"
#include "processor/VerantoAudioProcessor.h"
#include "update/VelmorandVersionChecker.h"

#include "update/MessagePump.h"
#include "update/TestHttpServer.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace veranto;
using namespace veranto::test;

namespace
{
// Reads the round count from VERANTO_CONCURRENCY_ROUNDS and defaults to 40. Text that is not a
// number reads as 0, and jmax turns that, or any negative count, into one round, so the loop
// always runs at least once. The loop condition calls this on every iteration.
int rounds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VERANTO_CONCURRENCY_ROUNDS", "40");
    return juce::jmax (1, text.getIntValue());
}
} // namespace

TEST (Concurrency, AudioAutomationEditorStateAndVersionChecks)
{
    // Every request to the loopback server gets this JSON. The cache folder begins as a fresh
    // temporary path that is made into a directory, so the first checker finds no cached answer.
    TestHttpServer server (
        TestHttpServer::json (R"({"hay_actualizacion": true, "url_descarga": "https://velmorand.com/d"})"));
    ASSERT_TRUE (server.isListening());
    const auto cacheFolder = juce::File::createTempFile ("veranto-concurrency");
    ASSERT_TRUE (cacheFolder.createDirectory());

    VerantoAudioProcessor p;
    constexpr int maxBlock = 4096;
    // Prepared once, before any thread starts, at the largest length the audio thread will draw,
    // so every block from 1 to 4096 samples fits.
    p.prepareToPlay (48000.0, maxBlock);

    // Shared by the three threads: the message thread sets stop, the audio thread sets nonFinite
    // and counts blocks, and all are read after the joins.
    std::atomic<bool> stop { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            // Each thread has its own fixed seed (1, 2, 3), so each sequence of lengths, samples,
            // parameters and widths repeats from run to run; only their interleaving varies.
            std::mt19937 rng (1);
            std::uniform_int_distribution<int> length (1, maxBlock);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            juce::AudioBuffer<float> storage (2, maxBlock);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                const int n = length (rng);
                // The block refers to storage's channels for n samples, so no sample memory is
                // allocated inside the loop.
                juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        block.setSample (ch, i, noise (rng));
                p.processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        if (! std::isfinite (block.getSample (ch, i)))
                            nonFinite = true;
                ++blocks;
            }
        });

    std::thread automation (
        [&]
        {
            std::mt19937 rng (2);
            const auto& params = p.getParameters();
            // The index range covers the whole flat list, BYPASS included.
            std::uniform_int_distribution<int> pick (0, params.size() - 1);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            while (! stop.load())
            {
                auto* param = params[pick (rng)];
                // Each change is wrapped in a gesture as a host's automation would be. The 300 µs
                // sleep paces the changes against the blocks.
                param->beginChangeGesture();
                param->setValueNotifyingHost (value (rng));
                param->endChangeGesture();
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

    std::mt19937 rng (3);
    std::uniform_int_distribution<int> width (400, 1700);
    auto makeChecker = [&] (std::function<void()> onResult)
    {
        // The editor calls this factory to build its checker, pointed at the loopback endpoint and
        // the shared cache folder.
        return std::make_unique<VelmorandVersionChecker> ("ORU", "1.0.0", std::move (onResult), server.getEndpoint(),
                                                          cacheFolder);
    };

    for (int round = 0; round < rounds(); ++round)
    {
        if (round % 3 == 0)
            cacheFolder.getChildFile ("ORU_version_cache.json").deleteFile(); // make the next checker ask again

        auto editor = std::make_unique<VerantoAudioProcessorEditor> (p, makeChecker);
        const int w = width (rng);
        // The height is three quarters of the width, e.g. 1000 gives 750.
        editor->setSize (w, w * 3 / 4);
        pumpMessages (15);

        juce::MemoryBlock state;
        // The state is saved and restored on the message thread while the audio and automation
        // threads keep running.
        p.getStateInformation (state);
        p.setStateInformation (state.getData(), (int) state.getSize());

        editor->setSize (width (rng), 600);
        pumpMessages (10);
        if (round % 4 == 0) // let some checks finish; the others are cancelled by the closing editor
            pumpUntil (
                [&]
                {
                    // A null checker also ends the wait, and so does a checker whose thread has
                    // stopped.
                    auto* c = editor->getVersionChecker();
                    return c == nullptr || ! c->isThreadRunning();
                },
                5000);
        // Destroying the editor cancels any check still running. The two pumps afterwards deliver
        // the calls it posted.
        editor.reset();
        pumpMessages (2);
    }

    // Both worker threads are joined before the last pumps, so no block or automation runs during
    // the final checks.
    stop = true;
    audio.join();
    automation.join();
    pumpMessages (20);

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 0);
    // Widths from 400 to 1700 were asked for, yet the stored width is expected to stay between 480
    // and 1600.
    EXPECT_GE (p.editorWidth.load(), 480);
    EXPECT_LE (p.editorWidth.load(), 1600);
    // Round 0 deletes the cache, so at least the first checker must reach the server.
    EXPECT_GE (server.getRequestCount(), 1);
    cacheFolder.deleteRecursively();
}
