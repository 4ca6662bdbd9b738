// The version checker against a real HTTP server on loopback. Every checker here gets
// the test's own server as endpoint and a temporary folder for its cache file: nothing touches
// the user's application-data folder or another machine.

#include "update/VelmorandVersionChecker.h"

#include <gtest/gtest.h>

TEST (VersionCheckerDownloadAddress, OnlyAbsoluteHttpAddressesWithAHostAreSafe)
{
    for (auto* url : { "https://velmorand.com", "https://velmorand.com/", "https://velmorand.com/descargas/oru?v=1.2.0#win",
                       "http://velmorand.com/d", "HTTPS://VELMORAND.COM/D", "https://velmorand.com:8443/d",
                       "http://127.0.0.1:8787/d", "https://[::1]:8443/d", "https://sub.velmorand-cdn.com/a%20b" })
        EXPECT_TRUE (VelmorandVersionChecker::isSafeDownloadUrl (url)) << url;

    for (auto* url : { "", "file:///etc/passwd", "javascript:alert(1)", "/descargas/oru", "descargas/oru",
                       "//velmorand.com/d", "https://", "https:///d", "http://?x", "http://#x", "https:velmorand.com",
                       "https:/velmorand.com", "ftp://velmorand.com/d", "data:text/html,hi", "mailto:a@b.c",
                       " https://velmorand.com", "https://velmorand.com/a b", "https://velmorand.com/\n",
                       "https://velmorand.com\t/d", "https://user@velmorand.com/", "https://velmorand.com@evil.example/",
                       "https://:443/d", "https://velmorand.com:abc/", "https://velmorand.com:99999/",
                       "https://./d", "https://[]/d", "https://[zz]/d", "https://velmorand.com\\@evil/",
                       "https://velmo\"rand.com/", "https://velmorand.com/<script>", "vbscript:msgbox",
                       "https://velmorand.com/`id`", "https://velmorand.com/a\\b", "https://velmorand.com/\"x\"" })
        EXPECT_FALSE (VelmorandVersionChecker::isSafeDownloadUrl (url)) << url;
}

// The tests below talk to a real server on loopback, written with POSIX sockets.
#if ! JUCE_WINDOWS

#include "update/MessagePump.h"
#include "update/TestHttpServer.h"

#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using veranto::test::pumpMessages;
using veranto::test::pumpUntil;
using veranto::test::TestHttpServer;

constexpr const char* product = "ORU";
constexpr const char* version = "1.0.0";
constexpr juce::int64 hourMs = 60 * 60 * 1000;

// Generous limits: these only stop a broken test from hanging, they do not measure speed.
constexpr int answerTimeoutMs = 15000;
constexpr int networkTimeoutMs = 30000;

const char* const fullAnswer = R"({"hay_actualizacion": true, "es_mayor": true, "version_disponible": "1.2.0",)"
                               R"( "changelog": "Nuevo: mejoras\nArreglos \u00e1", "url_descarga": "https://velmorand.com/descargas/oru-1.2.0"})";

const char* const expectedKeys[] = { "checkedAtMs", "checkedAgainstVersion", "hay_actualizacion", "es_mayor",
                                     "version_disponible", "changelog", "url_descarga" };

class VersionChecker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("veranto-update-tests", "", false);
        ASSERT_TRUE (root.createDirectory().wasOk());
        cacheFolder = root.getChildFile ("Velmorand");
    }

    void TearDown() override
    {
        // Deliver anything still posted, so that no test sees another's callbacks.
        pumpMessages (20);
        root.deleteRecursively();
    }

    juce::File cacheFile() const { return cacheFolder.getChildFile ("ORU_version_cache.json"); }

    std::unique_ptr<VelmorandVersionChecker> makeChecker (const juce::String& endpoint, bool withCallback = true)
    {
        std::function<void()> callback;

        if (withCallback)
            callback = [count = callbackCount] { ++*count; };

        return std::make_unique<VelmorandVersionChecker> (product, version, callback, endpoint, cacheFolder);
    }

    int callbacks() const { return callbackCount->load(); }

    bool waitForCallback (int expected = 1)
    {
        return pumpUntil ([this, expected] { return callbacks() >= expected; }, answerTimeoutMs);
    }

    static bool waitForThreadEnd (const VelmorandVersionChecker& checker, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (checker.isThreadRunning())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            juce::Thread::sleep (5);
        }

        return true;
    }

    void writeCache (juce::int64 checkedAtMs, const juce::String& against, bool available,
                     const juce::String& url = "https://velmorand.com/descargas/oru")
    {
        juce::DynamicObject::Ptr o (new juce::DynamicObject());
        o->setProperty ("checkedAtMs", checkedAtMs);
        o->setProperty ("checkedAgainstVersion", against);
        o->setProperty ("hay_actualizacion", available);
        o->setProperty ("es_mayor", false);
        o->setProperty ("version_disponible", available ? "1.1.0" : "");
        o->setProperty ("changelog", "");
        o->setProperty ("url_descarga", available ? url : juce::String());
        ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
        ASSERT_TRUE (cacheFile().replaceWithText (juce::JSON::toString (juce::var (o.get()))));
    }

    juce::var readCache() const { return juce::JSON::parse (cacheFile().loadFileAsString()); }

    juce::File root, cacheFolder;
    std::shared_ptr<std::atomic<int>> callbackCount = std::make_shared<std::atomic<int>> (0);
};

std::string requestLine (const std::string& request)
{
    return request.substr (0, request.find ("\r\n"));
}

std::string lowerCase (std::string s)
{
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);

    return s;
}
} // namespace

//==============================================================================
TEST_F (VersionChecker, ThreadNameAndBuildSettings)
{
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));
    ASSERT_TRUE (server.isListening());

    auto checker = makeChecker (server.getEndpoint());
    EXPECT_EQ (checker->getThreadName(), "VelmorandVersionChecker_ORU");
    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "");
    ASSERT_TRUE (waitForCallback());

    // The production location is computed, never used here.
    EXPECT_EQ (VelmorandVersionChecker::getDefaultCacheFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmorand"));

    // Builds made for development and tests stay on loopback.
    const juce::String buildEndpoint (VERANTO_UPDATE_ENDPOINT);
    EXPECT_TRUE (buildEndpoint.startsWith ("http://127.0.0.1") || buildEndpoint.startsWith ("http://localhost")
                 || buildEndpoint.startsWith ("http://[::1]"))
        << buildEndpoint;
}

TEST_F (VersionChecker, RequestLineCarriesProductAndVersionInOrderWithoutBody)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());

    ASSERT_EQ (server.getRequestCount(), 1);
    const auto request = server.getRequest (0);
    EXPECT_EQ (requestLine (request), "GET /api/check_version.php?producto=ORU&version_actual=1.0.0 HTTP/1.1");

    // No body and nothing announcing one.
    const auto endOfHeaders = request.find ("\r\n\r\n");
    ASSERT_NE (endOfHeaders, std::string::npos);
    EXPECT_EQ (request.size(), endOfHeaders + 4) << request;
    const auto headers = lowerCase (request.substr (0, endOfHeaders));
    EXPECT_EQ (headers.find ("transfer-encoding"), std::string::npos);
    const auto contentLength = headers.find ("content-length:");
    if (contentLength != std::string::npos)
    {
        EXPECT_EQ (juce::String (headers.substr (contentLength + 15, 4)).trim().getIntValue(), 0);
    }
}

TEST_F (VersionChecker, EndpointWithTrailingSlashGivesTheSamePath)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint() + "/");
    ASSERT_TRUE (waitForCallback());
    EXPECT_EQ (requestLine (server.getRequest (0)), "GET /api/check_version.php?producto=ORU&version_actual=1.0.0 HTTP/1.1");
}

TEST_F (VersionChecker, FullAnswerSetsFlagAndAddressAndWritesTheCache)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    const auto before = juce::Time::currentTimeMillis();
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/descargas/oru-1.2.0");
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    pumpMessages (50);
    EXPECT_EQ (callbacks(), 1);

    // The file: UTF-8 without byte-order mark, CR LF line ends, the seven keys in order.
    ASSERT_TRUE (cacheFile().existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cacheFile().loadFileAsData (bytes));
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    ASSERT_GE (text.size(), 3u);
    EXPECT_NE (text.substr (0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ (text.front(), '{');

    int lineEnds = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++lineEnds;
            EXPECT_TRUE (i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        else if (text[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_GE (lineEnds, 8); // the framework's multi-line layout: one line per key, plus braces
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()));

    size_t lastPosition = 0;
    for (auto* key : expectedKeys)
    {
        const auto position = text.find ("\"" + std::string (key) + "\":");
        ASSERT_NE (position, std::string::npos) << key;
        EXPECT_GT (position, lastPosition) << key;
        lastPosition = position;
    }

    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    EXPECT_EQ (cache.getDynamicObject()->getProperties().size(), 7);

    const auto& checkedAt = cache["checkedAtMs"];
    EXPECT_TRUE (checkedAt.isInt() || checkedAt.isInt64()) << "an integer, not a floating-point number";
    EXPECT_GE ((juce::int64) checkedAt, before);
    EXPECT_LE ((juce::int64) checkedAt, after);
    EXPECT_EQ (cache["checkedAgainstVersion"].toString(), "1.0.0");
    EXPECT_TRUE (cache["hay_actualizacion"].isBool());
    EXPECT_TRUE ((bool) cache["hay_actualizacion"]);
    EXPECT_TRUE (cache["es_mayor"].isBool());
    EXPECT_TRUE ((bool) cache["es_mayor"]);
    EXPECT_EQ (cache["version_disponible"].toString(), "1.2.0");
    EXPECT_EQ (cache["changelog"].toString(), juce::String (juce::CharPointer_UTF8 ("Nuevo: mejoras\nArreglos \xc3\xa1")));
    EXPECT_EQ (cache["url_descarga"].toString(), "https://velmorand.com/descargas/oru-1.2.0");
}

TEST_F (VersionChecker, PartialAnswerGivesEmptyTextsAndNoMajorUpdate)
{
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": true, "url_descarga": "https://velmorand.com/d/oru"})"));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/d/oru");

    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    EXPECT_TRUE ((bool) cache["hay_actualizacion"]);
    EXPECT_TRUE (cache["es_mayor"].isBool());
    EXPECT_FALSE ((bool) cache["es_mayor"]);
    EXPECT_EQ (cache["version_disponible"].toString(), "");
    EXPECT_EQ (cache["changelog"].toString(), "");
    EXPECT_EQ (cache["url_descarga"].toString(), "https://velmorand.com/d/oru");
}

TEST_F (VersionChecker, FalseAnswerIsCachedAndReusedWithoutRequest)
{
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));

    {
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
    }

    ASSERT_EQ (server.getRequestCount(), 1);
    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    EXPECT_EQ (cache.getDynamicObject()->getProperties().size(), 7);
    EXPECT_TRUE (cache["hay_actualizacion"].isBool());
    EXPECT_FALSE ((bool) cache["hay_actualizacion"]);
    EXPECT_FALSE ((bool) cache["es_mayor"]);
    EXPECT_EQ (cache["version_disponible"].toString(), "");
    EXPECT_EQ (cache["changelog"].toString(), "");
    EXPECT_EQ (cache["url_descarga"].toString(), "");

    // A second checker within 24 hours: no request, no update, the callback still comes.
    auto second = makeChecker (server.getEndpoint());
    EXPECT_FALSE (second->isThreadRunning());
    EXPECT_FALSE (second->isNewVersionAvailable());
    ASSERT_TRUE (waitForCallback (2));
    pumpMessages (300);
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (callbacks(), 2);
    EXPECT_FALSE (second->isNewVersionAvailable());
}

TEST_F (VersionChecker, ObjectWithoutFlagCountsAsFalse)
{
    TestHttpServer server (TestHttpServer::json (R"({"version_disponible": "9.9.9", "url_descarga": "https://velmorand.com/x"})"));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "");
    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    EXPECT_FALSE ((bool) cache["hay_actualizacion"]);
    EXPECT_EQ (cache["url_descarga"].toString(), "");
}

TEST_F (VersionChecker, StatusCodeIsNotExamined)
{
    TestHttpServer server (TestHttpServer::http (404, "Not Found", "application/json",
                                                 R"({"hay_actualizacion": true, "url_descarga": "http://127.0.0.1/oru"})"));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "http://127.0.0.1/oru");
}

TEST_F (VersionChecker, BodiesThatAreNotJsonObjectsPostTheCallbackAndChangeNothing)
{
    const std::vector<TestHttpServer::Answer> answers {
        TestHttpServer::http (500, "Internal Server Error", "text/html",
                              "<!DOCTYPE html><html><head><title>500</title></head><body><h1>Internal Server Error</h1></body></html>"),
        TestHttpServer::http (200, "OK", "text/plain", "\x01\x02 garbage {{{ \"hay_actualizacion\": true"),
        TestHttpServer::json ("[{\"hay_actualizacion\": true}]"),
        TestHttpServer::json ("true"),
        TestHttpServer::http (200, "OK", "application/octet-stream", "\xc3\x28 \xa0\xa1 {\"hay_actualizacion\": \xff"),
        TestHttpServer::json (""),
    };

    for (size_t i = 0; i < answers.size(); ++i)
    {
        SCOPED_TRACE ("answer " + std::to_string (i));
        callbackCount->store (0);
        TestHttpServer server (answers[i]);
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        pumpMessages (50);

        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_EQ (callbacks(), 1);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
        EXPECT_FALSE (cacheFile().exists());
    }
}

TEST_F (VersionChecker, BodyLargerThan64KiBIsNotJson)
{
    // A valid object that would announce an update, padded past the limit.
    const std::string head = R"({"hay_actualizacion": true, "url_descarga": "https://velmorand.com/d", "changelog": ")";
    const std::string tail = "\"}";

    auto bodyOfSize = [&] (size_t size) { return head + std::string (size - head.size() - tail.size(), 'x') + tail; };

    {
        SCOPED_TRACE ("65537 bytes");
        TestHttpServer server (TestHttpServer::json (bodyOfSize (64 * 1024 + 1)));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
        EXPECT_FALSE (cacheFile().exists());
    }

    {
        SCOPED_TRACE ("exactly 64 KiB");
        callbackCount->store (0);
        TestHttpServer server (TestHttpServer::json (bodyOfSize (64 * 1024)));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        EXPECT_TRUE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/d");
        EXPECT_TRUE (cacheFile().existsAsFile());
    }
}

TEST_F (VersionChecker, EndlessBodyIsNotReadWithoutBound)
{
    // The server sends for as long as the client reads: only the bound ends the request.
    TestHttpServer server (TestHttpServer::endless());
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    EXPECT_GT (server.getEndlessBytesSent(), 64 * 1024);
    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_FALSE (cacheFile().exists());
}

//==============================================================================
TEST_F (VersionChecker, CacheWritten23HoursAgoIsUsedWithoutRequest)
{
    writeCache (juce::Time::currentTimeMillis() - 23 * hourMs, version, true);
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));

    auto checker = makeChecker (server.getEndpoint());
    EXPECT_FALSE (checker->isThreadRunning());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/descargas/oru");

    ASSERT_TRUE (waitForCallback());
    pumpMessages (300);
    EXPECT_EQ (callbacks(), 1);
    EXPECT_EQ (server.getRequestCount(), 0);
    EXPECT_TRUE (checker->isNewVersionAvailable());
}

TEST_F (VersionChecker, StaleForeignOrBrokenCachesCauseARequest)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
    };

    const auto now = juce::Time::currentTimeMillis();
    const std::vector<Case> cases {
        { "25 hours old", [&] { writeCache (now - 25 * hourMs, version, true); } },
        { "from the future", [&] { writeCache (now + hourMs, version, true); } },
        { "for version 0.9.0", [&] { writeCache (now - hourMs, "0.9.0", true); } },
        { "for version 1.0.0-rc", [&] { writeCache (now - hourMs, "1.0.0-rc", true); } },
        { "not JSON", [&] { ASSERT_TRUE (cacheFolder.createDirectory().wasOk()); cacheFile().replaceWithText ("not json"); } },
        { "an array", [&] { ASSERT_TRUE (cacheFolder.createDirectory().wasOk()); cacheFile().replaceWithText ("[1, 2]"); } },
        { "without time stamp", [&] {
              ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
              cacheFile().replaceWithText (R"({"checkedAgainstVersion": "1.0.0", "hay_actualizacion": true})"); } },
        { "a folder in its place", [&] { ASSERT_TRUE (cacheFile().createDirectory().wasOk()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
        callbackCount->store (0);
        c.prepare();

        TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");

        if (cacheFile().existsAsFile())
        {
            const auto cache = readCache();
            EXPECT_EQ (cache["checkedAgainstVersion"].toString(), "1.0.0");
            EXPECT_FALSE ((bool) cache["hay_actualizacion"]);
        }
        else
        {
            EXPECT_TRUE (cacheFile().isDirectory()) << "only an unwritable place may stay without a cache";
        }
    }
}

TEST_F (VersionChecker, UnwritableCacheFolderIsIgnored)
{
    // The cache folder's parent is a plain file: the folder can never be created (also as root).
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    cacheFolder = blocker.getChildFile ("Velmorand");

    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/descargas/oru-1.2.0");
    EXPECT_FALSE (cacheFolder.exists());
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (VersionChecker, EmptyCacheLocationMeansNoCache)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = std::make_unique<VelmorandVersionChecker> (product, version, [count = callbackCount] { ++*count; },
                                                              server.getEndpoint(), juce::File());
    ASSERT_TRUE (waitForCallback());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (server.getRequestCount(), 1);
}

TEST_F (VersionChecker, MissingCacheFolderIsCreated)
{
    cacheFolder = root.getChildFile ("deeper").getChildFile ("Velmorand");
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    EXPECT_TRUE (cacheFile().existsAsFile());
}

//==============================================================================
TEST_F (VersionChecker, DestroyingWhileTheServerHangsReturnsPromptlyAndDropsTheResult)
{
    TestHttpServer server (TestHttpServer::hang());
    auto checker = makeChecker (server.getEndpoint());

    // Wait until the request is really in flight.
    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount() == 1; }, answerTimeoutMs));
    pumpMessages (100);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // The destructor waits at most about 2000 ms; allow generous slack on a loaded machine.
    EXPECT_LT (elapsed, 5000.0);

    pumpMessages (500);
    EXPECT_EQ (callbacks(), 0);
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (VersionChecker, PostedResultNeverRunsAfterDestruction)
{
    // From a fresh cache: the result is posted by the constructor.
    writeCache (juce::Time::currentTimeMillis() - hourMs, version, true);
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    makeChecker (server.getEndpoint()).reset();
    pumpMessages (300);
    EXPECT_EQ (callbacks(), 0);

    // From the network: the thread has posted its result, which has not been delivered yet.
    cacheFile().deleteFile();
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    EXPECT_TRUE (cacheFile().existsAsFile());
    checker.reset();
    pumpMessages (300);
    EXPECT_EQ (callbacks(), 0);
    EXPECT_EQ (server.getRequestCount(), 1);
}

TEST_F (VersionChecker, ConnectionFailuresGiveNoCallbackAndNoCache)
{
    // A port with nobody listening.
    const auto freePort = TestHttpServer::findUnusedPort();
    ASSERT_GT (freePort, 0);

    const std::vector<std::pair<const char*, TestHttpServer::Answer>> answers {
        { "closed without answer", TestHttpServer::closeImmediately() },
        { "not HTTP", TestHttpServer::raw ("garbage that is not HTTP at all\r\n\r\n") },
        { "body cut short", TestHttpServer::raw ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n"
                                                 "{\"hay_actualizacion\": true, \"url_descarga\": \"https://velmorand.com/d\"}") },
        // The same, with the rest of the (complete-looking) object arriving while the body is read.
        { "body cut short while reading", TestHttpServer::raw ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n"
                                                               "{\"hay_actualizacion\": true, ",
                                                               "\"url_descarga\": \"https://velmorand.com/d\"}") },
        { "headers only, then closed", TestHttpServer::raw ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n") },
    };

    {
        SCOPED_TRACE ("refused");
        auto checker = makeChecker ("http://127.0.0.1:" + juce::String (freePort));
        ASSERT_TRUE (waitForThreadEnd (*checker, networkTimeoutMs));
        pumpMessages (200);
        EXPECT_EQ (callbacks(), 0);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_FALSE (cacheFile().exists());
    }

    for (const auto& [name, answer] : answers)
    {
        SCOPED_TRACE (name);
        TestHttpServer server (answer);
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForThreadEnd (*checker, networkTimeoutMs));
        pumpMessages (200);
        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
        EXPECT_FALSE (cacheFile().exists());

        // A transfer that breaks off is a failed connection, not an answer.
        if (std::string (name) != "not HTTP")
        {
            EXPECT_EQ (callbacks(), 0);
        }
    }
}

TEST_F (VersionChecker, ServerThatNeverAnswersTimesOut)
{
    TestHttpServer server (TestHttpServer::hang());
    auto checker = makeChecker (server.getEndpoint());

    // The 8000 ms time-out ends the request by itself; the thread then ends without a result.
    ASSERT_TRUE (waitForThreadEnd (*checker, networkTimeoutMs));
    pumpMessages (200);
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (callbacks(), 0);
    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (VersionChecker, EmptyOnResultStillWritesTheCache)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint(), false);
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    pumpMessages (100);

    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_TRUE (cacheFile().existsAsFile());
    EXPECT_TRUE ((bool) readCache()["hay_actualizacion"]);

    // And from that cache, without callback either.
    auto second = makeChecker (server.getEndpoint(), false);
    EXPECT_TRUE (second->isNewVersionAvailable());
    pumpMessages (100);
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (callbacks(), 0);
}

TEST_F (VersionChecker, RedirectsAreFollowed)
{
    TestHttpServer server ({ TestHttpServer::raw ("HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
                             TestHttpServer::json (fullAnswer) });
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    EXPECT_EQ (server.getRequestCount(), 2);
    EXPECT_EQ (requestLine (server.getRequest (1)), "GET /moved HTTP/1.1");
    EXPECT_TRUE (checker->isNewVersionAvailable());
}

//==============================================================================
TEST_F (VersionChecker, UnsafeDownloadAddressesFromTheServerAreRefused)
{
    for (auto* url : { "javascript:alert(1)", "file:///etc/passwd", "/descargas/oru", "https://", "https:///x" })
    {
        SCOPED_TRACE (url);
        cacheFile().deleteFile();
        callbackCount->store (0);

        juce::DynamicObject::Ptr answer (new juce::DynamicObject());
        answer->setProperty ("hay_actualizacion", true);
        answer->setProperty ("url_descarga", url);

        TestHttpServer server (TestHttpServer::json (juce::JSON::toString (juce::var (answer.get())).toStdString()));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

        EXPECT_TRUE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
        EXPECT_EQ (readCache()["url_descarga"].toString(), "");
    }
}

TEST_F (VersionChecker, UnsafeDownloadAddressInTheCacheIsRefused)
{
    writeCache (juce::Time::currentTimeMillis() - hourMs, version, true, "file:///etc/passwd");
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "");
    EXPECT_EQ (server.getRequestCount(), 0);
}

#endif // ! JUCE_WINDOWS
