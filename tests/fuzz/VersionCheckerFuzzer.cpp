// libFuzzer target: the version checker's two inputs from outside, the service's answer and the
// cache file. The first byte picks which one the rest of the input is; "@NOW@" in a cache file
// is replaced by the current time, so seeds stay fresh.
#include "update/VelmorandVersionChecker.h"

#include "../update/MessagePump.h"
#include "../update/TestHttpServer.h"

#include <cstdint>
#include <string>

using namespace veranto;
using namespace veranto::test;

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
juce::File* folder = nullptr;

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer may exit from anywhere, and the framework's shutdown must not
    // run while objects that use it are still alive.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);
    folder = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("veranto-checker-fuzz", ""));
    folder->createDirectory();
    std::atexit ([] { folder->deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > 200000)
        return 0;

    const bool asCache = (data[0] & 1) != 0;
    const std::string text (reinterpret_cast<const char*> (data) + 1, size - 1);
    const auto cacheFile = folder->getChildFile ("ORU_version_cache.json");
    cacheFile.deleteFile();

    std::string answer = "{\"hay_actualizacion\": false}";
    if (asCache)
    {
        auto withTime = juce::String (text).replace ("@NOW@", juce::String (juce::Time::currentTimeMillis()));
        cacheFile.replaceWithText (withTime, false, false, nullptr);
    }
    else
    {
        answer = text;
    }

    TestHttpServer server (TestHttpServer::http (200, "OK", "application/json", answer));
    int results = 0;
    {
        VelmorandVersionChecker checker (
            "ORU", "1.0.0", [&results] { ++results; }, server.getEndpoint(), *folder);
        checker.waitForThreadToExit (10000);
        pumpUntil ([&] { return results > 0; }, 200);

        // Whatever came in, only a plain address may ever reach the browser: printable ASCII,
        // https (http only for this loopback service), no user information.
        const std::string url (checker.getDownloadUrl().toRawUTF8());

        if (! url.empty())
        {
            for (const auto c : url)
                check (c > 0x20 && c < 0x7f);

            const auto lower = juce::String (url).toLowerCase();
            check (lower.startsWith ("https://") || lower.startsWith ("http://127.0.0.1")
                   || lower.startsWith ("http://localhost") || lower.startsWith ("http://[::1]"));
            const auto rest = lower.fromFirstOccurrenceOf ("://", false, false);
            const auto authorityEnd = rest.indexOfAnyOf ("/?#");
            check (! (authorityEnd < 0 ? rest : rest.substring (0, authorityEnd)).containsChar ('@'));
        }
    }
    pumpMessages (0);
    return 0;
}
