// Closing the editor's update check: how long destroying a checker blocks its caller (the
// message thread, in the editor) while the version service holds the request without answering,
// and once it has answered. The service is a stand-in on 127.0.0.1.
#include "update/MessagePump.h"
#include "update/TestHttpServer.h"
#include "update/VelmorandVersionChecker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace veranto;
using veranto::test::TestHttpServer;

namespace
{
constexpr int requestWaitMs = 15000; // only stops a broken run from hanging

void closeChecker (benchmark::State& state, TestHttpServer::Answer answer, bool waitForAnswer)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("veranto-bench-update-" + juce::Uuid().toString());

    for (auto _ : state)
    {
        folder.deleteRecursively(); // no cache: every checker asks the service
        TestHttpServer server (answer);
        std::atomic<bool> answered { false };
        auto checker = std::make_unique<VelmorandVersionChecker> ("ORU", "1.0.0", [&answered] { answered = true; },
                                                                  server.getEndpoint(), folder);
        const bool ready = test::pumpUntil (
            [&] { return waitForAnswer ? answered.load() : server.getRequestCount() == 1; }, requestWaitMs);
        if (! ready)
        {
            state.SkipWithError ("the stand-in service never saw the request");
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        checker.reset();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    folder.deleteRecursively();
}

const char* const answer = R"({"hay_actualizacion": true, "es_mayor": false, "version_disponible": "1.0.1",)"
                           R"( "changelog": "", "url_descarga": "https://velmorand.com/descargas/oru"})";

void UpdateCheckCloseSilentServer (benchmark::State& state) { closeChecker (state, TestHttpServer::hang(), false); }
void UpdateCheckCloseAfterAnswer (benchmark::State& state) { closeChecker (state, TestHttpServer::json (answer), true); }
} // namespace

BENCHMARK (UpdateCheckCloseSilentServer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckCloseAfterAnswer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
