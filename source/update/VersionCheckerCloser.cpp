#include "update/VersionCheckerCloser.h"

#include <system_error>

namespace veranto
{
namespace
{
// The process's closer and the number of References to it. Plain data with a constant
// initialiser: nothing here runs or joins anything when the module unloads, and a closer whose
// References were never all released is left as it is.
std::mutex referencesLock;
VersionCheckerCloser* sharedCloser = nullptr;
int referenceCount = 0;
} // namespace

VersionCheckerCloser::Reference::Reference()
    : closer (
        []
        {
            const std::lock_guard<std::mutex> lock (referencesLock);

            if (referenceCount++ == 0)
                sharedCloser = new VersionCheckerCloser();

            return sharedCloser;
        }())
{
}

VersionCheckerCloser::Reference::~Reference()
{
    VersionCheckerCloser* last = nullptr;

    {
        const std::lock_guard<std::mutex> lock (referencesLock);

        if (--referenceCount == 0)
            std::swap (last, sharedCloser);
    }

    // Outside the lock, so that a new instance made meanwhile gets a closer of its own at once.
    delete last;
}

//==============================================================================
VersionCheckerCloser::~VersionCheckerCloser()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    handedOver.notify_all();

    if (thread.joinable())
        thread.join();

    // Left over only if the thread could not be started: closed here, waiting if need be.
    for (auto& checker : checkers)
        checker->endRequestAndWait();
}

void VersionCheckerCloser::close (std::unique_ptr<VelmorandVersionChecker> checker)
{
    if (checker == nullptr)
        return;

    checker->stopReporting();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        checkers.push_back (std::move (checker));

        if (! thread.joinable())
        {
            try
            {
                thread = std::thread ([this] { closeHandedCheckers(); });
            }
            catch (const std::system_error&)
            {
                // No thread: the checker waits in the queue for the destructor.
            }
        }
    }

    handedOver.notify_one();
}

void VersionCheckerCloser::closeHandedCheckers()
{
    // At most 15 characters: Linux drops a longer thread name.
    juce::Thread::setCurrentThreadName ("VelmorandCloser");

    for (;;)
    {
        std::unique_ptr<VelmorandVersionChecker> checker;

        {
            std::unique_lock<std::mutex> lock (mutex);
            handedOver.wait (lock, [this] { return stopping || ! checkers.empty(); });

            if (checkers.empty())
                return;

            checker = std::move (checkers.front());
            checkers.pop_front();
        }

        checker->endRequestAndWait();
    }
}
} // namespace veranto
