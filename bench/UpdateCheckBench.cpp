// Closing the editor's update check, against a stand-in version service on 127.0.0.1.
//   UpdateCheckClose*: how long destroying a checker blocks its caller (what the editor did
//   before): while the service's name lookup hangs, while the service holds the request without
//   answering, and once it has answered.
//   UpdateCheckHandOver*: how long the editor's part blocks the message thread now: handing the
//   checker to the instances' closer.
//   UpdateCheckLastInstance*: how long the last instance to go waits for the closer to end a
//   check handed over just before.
// The *HangingLookup cases need a name lookup that never answers: they run only under
// tests/update/with-hanging-lookup.sh (with the system resolver's default time-outs) and report
// an error elsewhere.
#include "update/ClosingProbes.h"
#include "update/HangingLookup.h"
#include "update/MessagePump.h"
#include "update/TestHttpServer.h"
#include "update/VelmorandVersionChecker.h"
#include "update/VersionCheckerCloser.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace veranto;
using veranto::test::TestHttpServer;

namespace
{
constexpr int requestWaitMs = 15000; // only stops a broken run from hanging

const char* const answer = R"({"hay_actualizacion": true, "es_mayor": false, "version_disponible": "1.0.1",)"
                           R"( "changelog": "", "url_descarga": "https://velmorand.com/descargas/oru"})";

enum class Service
{
    hangingLookup, // the service's name never resolves
    silent, // the service holds the request and never answers
    answered // the service has answered; the checker's thread has ended
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// A checker whose request is under way (or done, for Service::answered), with what keeps it so.
struct RunningCheck
{
    RunningCheck (Service service, const juce::File& folder, std::shared_ptr<test::EventLog> log)
    {
        folder.deleteRecursively(); // no cache: every checker asks the service

        if (service == Service::hangingLookup)
            nameServer = std::make_unique<test::SilentNameServer>();
        else
            server = std::make_unique<TestHttpServer> (service == Service::silent ? TestHttpServer::hang()
                                                                                  : TestHttpServer::json (answer));

        const auto endpoint =
            server != nullptr ? server->getEndpoint() : "http://" + juce::String (test::hangingHost) + ":8787";
        checker = std::make_unique<test::LoggingChecker> ([this] { answered = true; }, endpoint, folder, log);

        ready = test::pumpUntil (
            [this, service]
            {
                switch (service)
                {
                    case Service::hangingLookup: return nameServer->getQueryCount() > 0;
                    case Service::silent: return server->getRequestCount() == 1;
                    case Service::answered: return answered.load() && ! checker->isThreadRunning();
                }
                return false;
            },
            requestWaitMs);
    }

    std::unique_ptr<test::SilentNameServer> nameServer;
    std::unique_ptr<TestHttpServer> server;
    std::atomic<bool> answered { false };
    std::unique_ptr<VelmorandVersionChecker> checker;
    bool ready = false;
};

bool canRun (benchmark::State& state, Service service)
{
    static juce::ScopedJuceInitialiser_GUI juce;

    if (test::runsWithHangingLookup())
        test::SilentNameServer::bringLoopbackUp();
    else if (service == Service::hangingLookup)
    {
        state.SkipWithError ("needs a hanging name lookup: run under tests/update/with-hanging-lookup.sh");
        return false;
    }

    return true;
}

juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("veranto-bench-update-" + juce::Uuid().toString());
}

// The checker's own destructor, as the editor called it before.
void closeChecker (benchmark::State& state, Service service)
{
    if (! canRun (state, service))
        return;

    const auto folder = temporaryFolder();

    for (auto _ : state)
    {
        RunningCheck check (service, folder, std::make_shared<test::EventLog>());

        if (! check.ready)
        {
            state.SkipWithError ("the request never got under way");
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        check.checker.reset();
        state.SetIterationTime (secondsSince (start));
    }

    folder.deleteRecursively();
}

// The editor's part: handing the checker over. The closer then ends it, after a hanging lookup
// is let go (so that the next one hangs afresh).
void handOver (benchmark::State& state, Service service)
{
    if (! canRun (state, service))
        return;

    const auto folder = temporaryFolder();
    VersionCheckerCloser::Reference closer;

    for (auto _ : state)
    {
        auto log = std::make_shared<test::EventLog>();
        RunningCheck check (service, folder, log);

        if (! check.ready)
        {
            state.SkipWithError ("the request never got under way");
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        closer->close (std::move (check.checker));
        state.SetIterationTime (secondsSince (start));

        if (check.nameServer != nullptr)
            check.nameServer->release();

        test::pumpUntil ([&] { return ! log->get().empty(); }, requestWaitMs);
    }

    folder.deleteRecursively();
}

// The last instance going right after its editor: it waits for the check to end. A hanging lookup
// is not let go here: this is the worst wait.
void lastInstance (benchmark::State& state, Service service)
{
    if (! canRun (state, service))
        return;

    const auto folder = temporaryFolder();

    for (auto _ : state)
    {
        auto closer = std::make_unique<VersionCheckerCloser::Reference>();
        RunningCheck check (service, folder, std::make_shared<test::EventLog>());

        if (! check.ready)
        {
            state.SkipWithError ("the request never got under way");
            break;
        }

        (*closer)->close (std::move (check.checker));
        const auto start = std::chrono::steady_clock::now();
        closer.reset();
        state.SetIterationTime (secondsSince (start));
    }

    folder.deleteRecursively();
}

void UpdateCheckCloseHangingLookup (benchmark::State& state) { closeChecker (state, Service::hangingLookup); }
void UpdateCheckCloseSilentServer (benchmark::State& state) { closeChecker (state, Service::silent); }
void UpdateCheckCloseAfterAnswer (benchmark::State& state) { closeChecker (state, Service::answered); }
void UpdateCheckHandOverHangingLookup (benchmark::State& state) { handOver (state, Service::hangingLookup); }
void UpdateCheckHandOverSilentServer (benchmark::State& state) { handOver (state, Service::silent); }
void UpdateCheckHandOverAfterAnswer (benchmark::State& state) { handOver (state, Service::answered); }
void UpdateCheckLastInstanceHangingLookup (benchmark::State& state) { lastInstance (state, Service::hangingLookup); }
void UpdateCheckLastInstanceSilentServer (benchmark::State& state) { lastInstance (state, Service::silent); }
void UpdateCheckLastInstanceAfterAnswer (benchmark::State& state) { lastInstance (state, Service::answered); }
} // namespace

BENCHMARK (UpdateCheckCloseHangingLookup)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckCloseSilentServer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckCloseAfterAnswer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckHandOverHangingLookup)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckHandOverSilentServer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckHandOverAfterAnswer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckLastInstanceHangingLookup)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckLastInstanceSilentServer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UpdateCheckLastInstanceAfterAnswer)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
