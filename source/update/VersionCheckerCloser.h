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
    network.

    Ending a check can block: cancelling a request whose name lookup hangs joins the HTTP
    client's lookup thread (until the system resolver gives up), and the request's own thread
    notices a cancel only when its wait on the socket ends (up to about a second). The editor
    therefore only silences its checker and hands it here; this object's thread cancels the
    request, joins the checker's thread and deletes the checker.

    One closer serves the whole process while any Reference to it exists, and every plug-in
    instance holds one. The last Reference to go joins the closer's thread after every checker
    handed over has been closed: that wait happens when the last instance is destroyed, never in
    a static destructor or while the module unloads (joining a thread there deadlocks on Windows).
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
