#pragma once

// Runs the JUCE message loop from a test, so that calls posted with MessageManager::callAsync
// are really delivered on the message thread (the test's main thread).
//
// MessageManager::runDispatchLoopUntil exists only when JUCE_MODAL_LOOPS_PERMITTED is set on
// the code that compiles JUCE (the plug-in's shared code, which the tests link). Without it,
// the same loop is built here from the platform function that runDispatchLoopUntil itself
// calls: dispatchNextMessageOnSystemQueue (Linux and Windows; in namespace juce::detail from
// JUCE 8 on), or the Core Foundation run loop on macOS.

#include <juce_events/juce_events.h>

#include <functional>

#if ! JUCE_MODAL_LOOPS_PERMITTED
# if JUCE_MAC || JUCE_IOS
#  include <CoreFoundation/CoreFoundation.h>
# elif JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
# else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
# endif
#endif

namespace veranto::test
{
/** Dispatches a pending message if there is one. Returns false when there was nothing to do
    (the caller then sleeps a little). */
inline bool dispatchPendingMessage()
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // waits for about 1 ms itself
    return true;
#elif JUCE_MAC || JUCE_IOS
    return CFRunLoopRunInMode (kCFRunLoopDefaultMode, 0.0, true) == kCFRunLoopRunHandledSource;
#elif JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
#else
    return juce::dispatchNextMessageOnSystemQueue (true);
#endif
}

/** Runs the message loop for the given time. */
inline void pumpMessages (int milliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! dispatchPendingMessage())
            juce::Thread::sleep (1);
}

/** Runs the message loop until done() is true or the time-out passes; returns done(). */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        if (! dispatchPendingMessage())
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace veranto::test
