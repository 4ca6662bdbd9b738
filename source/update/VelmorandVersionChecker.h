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
 #define VERANTO_UPDATE_ENDPOINT "http://127.0.0.1:8787"
#endif

/** Asks the maker's web service, once, whether a newer version of the plug-in exists.

    The answer is kept for 24 hours in a small JSON cache file; while that file is fresh and
    belongs to the running version, no request is made. The editor learns of an answer only
    through onResult, called on the message thread. All failures are silent.

    Construct and destroy on the message thread.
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

    /** Largest response body read from the network; a larger body is treated as not JSON. */
    static constexpr int maxResponseBytes = 64 * 1024;

    /** Time the destructor waits for the thread. */
    static constexpr int stopTimeoutMs = 2000;

    /** productCode and currentVersion (the editor passes "ORU" and "1.0.0").

        endpoint:    scheme://host[:port] of the service; defaults to the build setting.
        cacheFolder: folder holding <productCode>_version_cache.json; defaults to the folder
                     "Velmorand" in the user's application-data folder. An empty File means
                     "no cache file": nothing is read or written.

        Tests pass their own loopback endpoint and temporary folder.
    */
    VelmorandVersionChecker (const juce::String& productCode,
                             const juce::String& currentVersion,
                             std::function<void()> onResult,
                             const juce::String& endpoint = VERANTO_UPDATE_ENDPOINT,
                             const juce::File& cacheFolder = getDefaultCacheFolder());

    ~VelmorandVersionChecker() override;

    /** True if the service reported a newer version (read by the panel while painting). */
    bool isNewVersionAvailable() const;

    /** The download address, or empty text when there is none or it is not a safe address
        (see isSafeDownloadUrl). Only this value may be handed to the browser. */
    juce::String getDownloadUrl() const;

    /** The thread body: the request. */
    void run() override;

    /** The folder "Velmorand" in the user's application-data folder (on Windows the roaming
        one). Only computed here, never created until a cache file is written there. */
    static juce::File getDefaultCacheFolder();

    /** True only for an absolute http:// or https:// address with a non-empty host and no
        white space, control characters, backquote, backslash, double quote or other character
        that never stands unescaped in a URL. Anything else (file:, javascript:, a bare path, an
        empty host, ...) is "no address". */
    static bool isSafeDownloadUrl (const juce::String& url);

private:
    juce::URL getRequestUrl() const;
    juce::File getCacheFile() const;
    bool loadCache();
    void applyResponse (const juce::var& object);
    void writeCache();
    void postResult();

    const juce::String productCode;
    const juce::String currentVersion;
    const std::function<void()> onResult;

    std::atomic<bool> newVersionAvailable { false };
    std::atomic<bool> majorUpdate { false };
    juce::String availableVersion;
    juce::String changelog;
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
