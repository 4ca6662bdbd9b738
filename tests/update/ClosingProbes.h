#pragma once

// Probes for the order of events while version checks are closed: a log of events from any
// thread, a checker that logs when it has been closed, and one that keeps a closer busy.

#include "update/VelmorandVersionChecker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veranto::test
{
/** Events in the order they happened, from any thread. */
class EventLog
{
public:
    void add (const std::string& event)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (event);
    }

    std::vector<std::string> get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return events;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> events;
};

/** A checker that logs "checker closed" once its request has ended and its thread is joined,
    on whichever thread destroys it. */
class LoggingChecker : public VelmorandVersionChecker
{
public:
    LoggingChecker (std::function<void()> callback, const juce::String& service, const juce::File& folder,
                    std::shared_ptr<EventLog> logToUse)
        : VelmorandVersionChecker ("ORU", "1.0.0", std::move (callback), service, folder)
        , log (std::move (logToUse))
    {
    }

    ~LoggingChecker() override
    {
        endRequestAndWait();
        log->add ("checker closed");
    }

private:
    const std::shared_ptr<EventLog> log;
};

/** Opens once, from any thread; waiting is bounded so that a broken build fails instead of
    hanging. */
class Gate
{
public:
    void open()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            isOpen = true;
        }

        opened.notify_all();
    }

    bool waitUntilOpen (int timeoutMs = 60000)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return opened.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return isOpen; });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};

/** Opens a gate when it goes, so that a test stopped by a failed assertion does not leave a
    closer waiting on it. */
struct OpenOnExit
{
    std::shared_ptr<Gate> gate;
    ~OpenOnExit() { gate->open(); }
};

/** A checker whose destruction waits until `release` opens, so that a closer given it is busy,
    as it is while it ends a check whose name lookup hangs. `busy` opens when that wait begins.
    It asks a loopback port with nobody listening, and has no cache and no callback. */
class ClosingBlocker : public VelmorandVersionChecker
{
public:
    ClosingBlocker (std::shared_ptr<Gate> busyToOpen, std::shared_ptr<Gate> releaseToWaitFor)
        : VelmorandVersionChecker ("ORU", "1.0.0", {}, "http://127.0.0.1:1", juce::File())
        , busy (std::move (busyToOpen))
        , release (std::move (releaseToWaitFor))
    {
    }

    ~ClosingBlocker() override
    {
        endRequestAndWait();
        busy->open();
        release->waitUntilOpen();
    }

private:
    const std::shared_ptr<Gate> busy, release;
};
} // namespace veranto::test
