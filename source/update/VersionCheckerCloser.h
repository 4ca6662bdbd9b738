#pragma once

#include "update/VelmorandVersionChecker.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace veranto
{
/** Ends version checks on a thread of its own, so that closing an editor never waits on the
    network (cancelling a request whose name lookup hangs blocks until the resolver gives up).
    One closer serves the process while any Reference to it exists; the last Reference to go
    joins its thread, when the last instance is destroyed, never while the module unloads.
*/
class VersionCheckerCloser
{
public:
    /** Keeps the process's closer alive: the first Reference makes it, the last one waits for it
        to close every checker handed over and joins its thread. */
    class Reference
    {
    public:
        Reference();
        ~Reference();

        VersionCheckerCloser& operator*() const noexcept { return *closer; }
        VersionCheckerCloser* operator->() const noexcept { return closer; }

    private:
        VersionCheckerCloser* const closer;

        JUCE_DECLARE_NON_COPYABLE (Reference)
    };

    /** Takes the checker: no result of it reaches its callback from this call on, and its thread
        is told to stop. Returns at once (the closer's thread is started with the first checker);
        the request is ended and the checker deleted on the closer's thread. Call on the message
        thread. */
    void close (std::unique_ptr<VelmorandVersionChecker> checker);

private:
    VersionCheckerCloser() = default;
    ~VersionCheckerCloser();

    void closeHandedCheckers();

    // All three guarded by mutex; the thread is started under it and joined by the destructor.
    std::mutex mutex;
    std::condition_variable handedOver;
    std::deque<std::unique_ptr<VelmorandVersionChecker>> checkers;
    bool stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (VersionCheckerCloser)
};
} // namespace veranto
