#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Scheme, host and port of the version-check service: one build setting, the CMake cache
// variable VERANTO_UPDATE_ENDPOINT, compiled in as this macro. Every build made by the README's
// commands, the tests and the demo uses the loopback default. Release builds pass the maker's
// HTTPS host: -DVERANTO_UPDATE_ENDPOINT=https://velmorand.com
#ifndef VERANTO_UPDATE_ENDPOINT
# define VERANTO_UPDATE_ENDPOINT "http://127.0.0.1:8787"
#endif

namespace veranto
{
/** Asks the maker's web service, once, whether a newer version of the plug-in exists.

    The answer is kept for 24 hours in a small JSON cache file; while that file is fresh and
    belongs to the running version, no request is made. The editor learns of an answer only
    through onResult, called on the message thread. All failures are silent.

    Construct on the message thread. Destroying it ends the request and waits for the thread,
    which can take as long as the network makes it; the editor therefore never destroys one
    itself but hands it to a VersionCheckerCloser.
*/
class VelmorandVersionChecker : public juce::Thread
{
public:
    /** Path of the service on the endpoint. */
    static constexpr const char* requestPath = "/api/check_version.php";

    /** Connection time-out of the request. */
    static constexpr int connectionTimeoutMs = 8000;

    /** How long a cache file stays fresh. */
    static constexpr juce::int64 cacheLifetimeMs = 24 * 60 * 60 * 1000;

    /** Largest response body read from the network; a larger body counts as not JSON. The
        service answers a few hundred bytes; this leaves room for a changelog of several pages. */
    static constexpr int maxResponseBytes = 16 * 1024;

    /** Deepest nesting of arrays and objects handed to the JSON parser (which recurses without
        a limit of its own); deeper text counts as not JSON. Answers and cache files are one flat
        object, depth 1; the rest is room for fields the service may add. */
    static constexpr int maxJsonDepth = 8;

    /** Largest cache file read; a larger one counts as no cache. It is what the writer makes of
        the largest answer: each byte of the answer's texts becomes at most six (a control
        character is written as a six-character escape; JUCE 7 escapes every other non-ASCII
        character too, at most three times its UTF-8 length), plus the keys, the layout and the
        time stamp, well under 1 KiB. */
    static constexpr int maxCacheFileBytes = 6 * maxResponseBytes + 1024;

    /** Time the destructor waits for the thread (endRequestAndWait waits without limit). */
    static constexpr int stopTimeoutMs = 2000;

    /** productCode and currentVersion (the editor passes "ORU" and "1.0.0").

        endpoint:    scheme://host[:port] of the service; defaults to the build setting.
        cacheFolder: folder holding <productCode>_version_cache.json; defaults to the folder
                     "Velmorand" in the user's application-data folder. An empty File means
                     "no cache file": nothing is read or written.

        Tests pass their own loopback endpoint and temporary folder.
    */
    VelmorandVersionChecker (const juce::String& productCode, const juce::String& currentVersion,
                             std::function<void()> onResult, const juce::String& endpoint = VERANTO_UPDATE_ENDPOINT,
                             const juce::File& cacheFolder = getDefaultCacheFolder());

    ~VelmorandVersionChecker() override;

    /** True if the service reported a newer version (read by the panel while painting). */
    bool isNewVersionAvailable() const;

    /** The download address, or empty text when there is none or it is not a safe address for
        this checker's endpoint (DownloadAddress::isSafe). Only this value may be handed to the
        browser. */
    juce::String getDownloadUrl() const;

    /** The thread body: the request. */
    void run() override;

    /** From now on no result reaches onResult, not even one already posted, and the thread is
        asked to stop (a blocked connect or read goes on until endRequestAndWait). Returns at once:
        this is all the message thread does when the editor closes. */
    void stopReporting();

    /** Ends a request in flight and waits, without limit, for the thread to finish. Can block
        for as long as the network makes it: cancelling a request whose name lookup hangs waits
        for the system resolver to give up. Never call it on the message thread. */
    void endRequestAndWait();

    /** The folder "Velmorand" in the user's application-data folder (on Windows the roaming
        one). Only computed here, never created until a cache file is written there. */
    static juce::File getDefaultCacheFolder();

private:
    // What an answer (or a cache file) says; all empty and false when it announces no update.
    struct Answer
    {
        bool newVersionAvailable = false;
        bool majorUpdate = false;
        juce::String availableVersion;
        juce::String changelog;
        juce::String downloadUrl; // empty unless DownloadAddress::isSafe
    };

    juce::URL getRequestUrl() const;
    juce::File getCacheFile() const;
    bool loadCache();
    Answer readAnswer (const juce::var& object) const;
    void applyAnswer (const Answer& answer);
    void writeCache (const Answer& answer);
    void postResult();
    void cancelRequest();

    const juce::String productCode;
    const juce::String currentVersion;
    const std::function<void()> onResult;

    std::atomic<bool> newVersionAvailable { false };
    juce::String downloadUrl;

    juce::CriticalSection resultLock;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    // The two locations made configurable for tests.
    const juce::String endpoint;
    const juce::File cacheFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorandVersionChecker)
};
} // namespace veranto
