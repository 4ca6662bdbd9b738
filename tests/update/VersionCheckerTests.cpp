// The version checker against a real HTTP server on loopback. Every checker here gets
// the test's own server as endpoint and a temporary folder for its cache file: nothing touches
// the user's application-data folder or another machine.

#include "common/PrivateTempFolder.h"
#include "update/DownloadAddress.h"
#include "update/VelmorandVersionChecker.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace veranto;

namespace
{
// Builds the string by reading the bytes as UTF-8. The multi-byte rows below then reach isSafe as
// the characters those bytes encode, not as separate bytes.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Restores the C library's locale when it goes.
struct ScopedLocale
{
    // Saves the current locale name before switching. The name is copied into a std::string
    // because the pointer setlocale returns may be overwritten by the next setlocale call.
    explicit ScopedLocale (const char* name)
        : previous (std::setlocale (LC_ALL, nullptr))
    {
        // ok is false when the system has no such locale. The test asserts on it rather than
        // silently running under the old locale.
        ok = std::setlocale (LC_ALL, name) != nullptr;
    }
    // Restores the saved name whether or not the switch succeeded. On failure the locale never
    // changed, so this puts back what is already there.
    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }
    std::string previous;
    bool ok = false;
};
} // namespace

// The rule for download addresses, for a checker asking the maker's service and for one asking a
// service on this machine, under two locales: the answer must not depend on the host's.
TEST (DownloadAddress, HttpsOnPublicNamesOnlyAndLoopbackOnlyForALoopbackService)
{
    // Three outcomes per address: refused under either service, accepted only when the checker's
    // own service is on loopback, or accepted under both.
    enum Verdict
    {
        refused,
        loopbackServiceOnly,
        accepted
    };
    struct Row
    {
        juce::String address;
        Verdict verdict;
    };

    // 2000 characters of padding. One copy after the 22-character prefix (2022 in all) must still
    // pass; two copies (4022) must be refused, so the length cap lies between them.
    const juce::String padding (std::string (2000, 'x').c_str());
    // A 63-byte label is accepted and a 64-byte one ("label63" plus "a") refused. Four such labels
    // with their dots and ".com" make 63*4+3+4 = 259 bytes, over the 253-byte limit for a whole
    // DNS name.
    const juce::String label63 (std::string (63, 'a').c_str());

    // Each row gives one address and its verdict. Comments inside the list group the rows by the
    // rule that decides them.
    const Row rows[] = {
        // Other domains are the maker's business: a store, a CDN.
        { "https://velmorand.com", accepted },
        { "https://velmorand.com/descargas/oru?v=1.2.0#win", accepted },
        { "HTTPS://DL.VELMORAND.COM/D", accepted },
        { "https://velmorand.com:8443/d", accepted },
        { "https://sub.velmorand-cdn.com/a%20b", accepted },
        { "https://downloads.example-store.net/oru/setup.exe", accepted },
        { "https://xn--80ak6aa92e.com/", accepted },
        { "https://velmorand.com/a@b", accepted },
        { "https://localhost.velmorand.com/", accepted },
        { "https://10.0.0.velmorand.com/", accepted },
        { "https://" + label63 + ".com/", accepted },
        { "https://velmorand.com/" + padding, accepted },

        { "http://127.0.0.1:8787/d", loopbackServiceOnly },
        { "https://127.0.0.1/d", loopbackServiceOnly },
        { "http://localhost/d", loopbackServiceOnly },
        { "http://LOCALHOST:8787/x", loopbackServiceOnly },
        { "http://[::1]:8787/d", loopbackServiceOnly },
        { "https://[::1]/d", loopbackServiceOnly },

        // Not https, or no address at all.
        { "", refused },
        { "http://velmorand.com/d", refused },
        { "ftp://velmorand.com/d", refused },
        { "file:///etc/passwd", refused },
        { "javascript:alert(1)", refused },
        { "data:text/html,hi", refused },
        { "//velmorand.com/d", refused },
        { "/descargas/oru", refused },
        { "https:velmorand.com", refused },
        { "https:/velmorand.com", refused },
        { "https://", refused },
        { "https:///d", refused },
        // User information.
        { "https://user@velmorand.com/", refused },
        { "https://velmorand.com@evil.example/", refused },
        { "https://user:pw@velmorand.com/", refused },
        { "http://user@127.0.0.1:8787/", refused },
        // Every form of IP address a browser reads, loopback or not.
        { "https://93.184.216.34/", refused },
        { "https://192.168.1.10/", refused },
        { "https://10.0.0.1/", refused },
        { "https://127.0.0.2/", refused },
        { "http://127.0.0.2/", refused },
        { "https://2130706433/", refused },
        { "http://2130706433:8787/", refused },
        { "https://0x7f000001/", refused },
        { "https://0x7f.1/", refused },
        { "https://0177.0.0.1/", refused },
        { "https://127.1/", refused },
        { "http://127.1:8787/", refused },
        { "https://1.2.3.0x4/", refused },
        { "https://velmorand.123/", refused },
        { "https://0/", refused },
        { "https://[::ffff:127.0.0.1]/", refused },
        { "http://[::ffff:7f00:1]:8787/", refused },
        { "https://[fe80::1]/", refused },
        { "https://[2001:db8::1]:443/", refused },
        { "http://[0:0:0:0:0:0:0:1]/", refused },
        // Names that resolve only here or on the local network, and names that are not DNS names.
        { "https://velmorand/", refused },
        { "https://localhost/d", loopbackServiceOnly },
        { "https://a.localhost/", refused },
        { "https://router.local/", refused },
        { "https://ROUTER.LOCAL/", refused },
        { "https://printer.internal/", refused },
        { "https://nas.home.arpa/", refused },
        { "https://home.arpa/", refused },
        { "http://localhost./", refused },
        { "https://velmorand.com./", refused },
        { "https://-velmorand.com/", refused },
        { "https://velmorand-.com/", refused },
        { "https://velmo_rand.com/", refused },
        { "https://velmorand..com/", refused },
        { "https://.velmorand.com/", refused },
        { "https://" + label63 + "a.com/", refused },
        { "https://" + label63 + "." + label63 + "." + label63 + "." + label63 + ".com/", refused },
        // Ports.
        { "https://velmorand.com:0/", refused },
        { "https://velmorand.com:99999/", refused },
        { "https://velmorand.com:abc/", refused },
        { "https://velmorand.com:/", refused },
        { "https://velmorand.com:443:443/", refused },
        // Percent-encoding in the host, which a browser decodes.
        { "https://vel%6Dorand.com/", refused },
        { "https://127%2E0%2E0%2E1/", refused },
        // Bytes outside printable ASCII: letters from other scripts, separators, white space, controls.
        { utf8 ("https://velmor\xd0\xb0nd.com/"), refused },
        { utf8 ("https://velmorand.com/descarga-\xc3\xb1"), refused },
        { utf8 ("https://velmorand.com/a\xe2\x80\xa8"
                "b"),
          refused },
        { utf8 ("https://velmorand.com/a\xc2\xa0"
                "b"),
          refused },
        { utf8 ("https://velmorand\xe3\x80\x82"
                "com/"),
          refused },
        { utf8 ("https://velmorand.com\xef\xbc\x8f"
                "d"),
          refused },
        { " https://velmorand.com", refused },
        { "https://velmorand.com/a b", refused },
        { "https://velmorand.com/\n", refused },
        { "https://velmorand.com\t/d", refused },
        { "https://velmorand.com/\x7f", refused },
        // Characters that never stand unescaped in an address.
        { "https://velmorand.com\\@evil.example/", refused },
        { "https://velmo\"rand.com/", refused },
        { "https://velmorand.com/<script>", refused },
        { "https://velmorand.com/`id`", refused },
        { "https://velmorand.com/{x}", refused },
        { "https://velmorand.com/a|b", refused },
        { "https://velmorand.com/a^b", refused },
        // Longer than any download page needs.
        { "https://velmorand.com/" + padding + padding, refused },
    };

    // One service on a public https name and one on loopback. A row's verdict is checked against
    // both, so a single table covers both rules.
    const juce::String makersService ("https://velmorand.com"), serviceHere ("http://127.0.0.1:8787");

    // Both locales run the same table. Character classification in the C library can follow the
    // locale, and isSafe must give the same answer under each.
    for (const auto* locale : { "C", "C.UTF-8" })
    {
        ScopedLocale scoped (locale);
        // Stops here if the locale is missing, since the loop below would otherwise run under the
        // previous locale and prove nothing.
        ASSERT_TRUE (scoped.ok) << locale;

        for (const auto& row : rows)
        {
            // Cuts the shown address to 120 characters so the padded rows do not flood a failure
            // message.
            const auto shown = locale + std::string (": ") + row.address.substring (0, 120).toStdString();
            // Against the public service only accepted rows pass; loopbackServiceOnly rows must be
            // refused here.
            EXPECT_EQ (DownloadAddress::isSafe (row.address, makersService), row.verdict == accepted) << shown;
            // Against the loopback service every row except refused ones passes.
            EXPECT_EQ (DownloadAddress::isSafe (row.address, serviceHere), row.verdict != refused) << shown;
        }
    }
}

// Only an endpoint that is itself loopback lets a loopback download address through. A public
// https address passes for every endpoint, even an empty or malformed one.
TEST (DownloadAddress, OnlyAServiceOnLoopbackOpensLoopbackAddresses)
{
    struct Row
    {
        const char* endpoint;
        bool loopback;
    };
    const Row rows[] = {
        { "http://127.0.0.1:8787", true },  { "http://localhost:8787/", true },
        { "https://[::1]:8443", true },     { "HTTP://LOCALHOST", true },
        { "https://velmorand.com", false }, { "http://127.0.0.1.velmorand.com", false },
        { "http://127.0.0.2:8787", false }, { "http://user@127.0.0.1:8787", false },
        { "127.0.0.1:8787", false },        { "", false },
    };

    for (const auto& row : rows)
    {
        // isOnLoopback and the outcome of isSafe for a loopback address must agree, row by row.
        EXPECT_EQ (DownloadAddress::isOnLoopback (row.endpoint), row.loopback) << row.endpoint;
        EXPECT_EQ (DownloadAddress::isSafe ("http://127.0.0.1:8787/d", row.endpoint), row.loopback) << row.endpoint;
        // The public https address must never depend on the endpoint.
        EXPECT_TRUE (DownloadAddress::isSafe ("https://velmorand.com/d", row.endpoint)) << row.endpoint;
    }
}

// The tests below talk to a real server on loopback, written with POSIX sockets.
#if ! JUCE_WINDOWS

# include "update/ClosingProbes.h"
# include "update/HangingLookup.h"
# include "update/MessagePump.h"
# include "update/TestHttpServer.h"
# include "update/VersionCheckerCloser.h"

# include <atomic>
# include <cctype>
# include <csignal>
# include <functional>
# include <memory>
# include <string>
# include <sys/resource.h>
# include <sys/stat.h>
# include <unistd.h>
# include <vector>

using namespace veranto;

namespace
{
using veranto::test::pumpMessages;
using veranto::test::pumpUntil;
using veranto::test::TestHttpServer;

// Product and version the fixture's checkers report; the request line and the cache's
// checkedAgainstVersion are compared with these strings.
constexpr const char* product = "ORU";
constexpr const char* version = "1.0.0";
// One hour, 3,600,000 ms, used to place cache time stamps inside or outside the 24-hour window.
constexpr juce::int64 hourMs = 60 * 60 * 1000;

// Generous limits: these only stop a broken test from hanging, they do not measure speed.
constexpr int answerTimeoutMs = 15000;
// Longer than the checker's own 8000 ms request time-out, so a check that times out by itself
// still ends within this wait.
constexpr int networkTimeoutMs = 30000;

const char* const fullAnswer =
    R"({"hay_actualizacion": true, "es_mayor": true, "version_disponible": "1.2.0",)"
    R"( "changelog": "Nuevo: mejoras\nArreglos \u00e1", "url_descarga": "https://velmorand.com/descargas/oru-1.2.0"})";

// The order the cache file must list its keys in: the two keys the checker adds first, then the
// five taken from the answer.
const char* const expectedKeys[] = { "checkedAtMs", "checkedAgainstVersion", "hay_actualizacion",
                                     "es_mayor",    "version_disponible",    "changelog",
                                     "url_descarga" };

// Each test gets its own temporary root with the cache folder inside it. A callback counter is
// shared with the callbacks the fixture's checkers run.
class VersionChecker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new private folder per test, so no test reads a cache left by another.
        root = veranto::test::privateTempFolder ("veranto-update-tests");
        ASSERT_TRUE (root.createDirectory().wasOk());
        // Only named here; tests that need the folder to exist create it, or let the checker do
        // so.
        cacheFolder = root.getChildFile ("Velmorand");
    }

    void TearDown() override
    {
        // Deliver anything still posted, so that no test sees another's callbacks.
        pumpMessages (20);
        // Runs after the final pump, so any late cache write has already happened before the
        // folder goes.
        root.deleteRecursively();
    }

    // The file name the checker is expected to use for this product inside the cache folder.
    juce::File cacheFile() const { return cacheFolder.getChildFile ("ORU_version_cache.json"); }

    // Builds a checker on the given endpoint with the fixture's cache folder. With withCallback
    // false the std::function stays empty, which the checker must accept.
    std::unique_ptr<VelmorandVersionChecker> makeChecker (const juce::String& endpoint, bool withCallback = true)
    {
        // Left empty when withCallback is false.
        std::function<void()> callback;

        if (withCallback)
            callback = [count = callbackCount] { ++*count; };

        // The checker starts work in its constructor: it either reads a fresh cache or starts its
        // thread.
        return std::make_unique<VelmorandVersionChecker> (product, version, callback, endpoint, cacheFolder);
    }

    // Reads the counter that the callbacks increment from the message thread.
    int callbacks() const { return callbackCount->load(); }

    // Callbacks arrive through the message loop, so this pumps it until the count reaches
    // expected, or fails after answerTimeoutMs.
    bool waitForCallback (int expected = 1)
    {
        return pumpUntil ([this, expected] { return callbacks() >= expected; }, answerTimeoutMs);
    }

    // Polls every 5 ms without pumping messages, so a result the thread posts stays queued. A
    // later pump or a destruction then decides whether it is delivered.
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

    // Writes a cache in the checker's own layout with a given time stamp and version. available
    // false leaves the version and address empty, as a "no update" answer would.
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
        // ASSERT inside a void helper only leaves the helper; the caller's test still runs on but
        // is marked failed.
        ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
        ASSERT_TRUE (cacheFile().replaceWithText (juce::JSON::toString (juce::var (o.get()))));
    }

    // JSON::parse gives a void var for a missing or unparsable file, and property lookups on it
    // are then void too.
    juce::var readCache() const { return juce::JSON::parse (cacheFile().loadFileAsString()); }

    juce::File root, cacheFolder;
    // Held through a shared_ptr so that callbacks can keep it alive beyond the fixture (see
    // makeChecker).
    std::shared_ptr<std::atomic<int>> callbackCount = std::make_shared<std::atomic<int>> (0);
};

// Lowers the process's file-size limit for its lifetime, with SIGXFSZ ignored, so that a write
// past the limit is cut short or fails instead of ending the program. Output written to a file
// meanwhile (gtest's, if redirected to one) may be cut too; ctest reads it through a pipe.
struct ScopedFileSizeLimit
{
    // Sets the handler before the limit, so that no write made after the limit can raise SIGXFSZ
    // under the default action, which ends the process.
    explicit ScopedFileSizeLimit (juce::int64 bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // If getrlimit fails, the && below skips setrlimit and ok stays false.
        ok = ::getrlimit (RLIMIT_FSIZE, &previous) == 0;
        auto limited = previous;
        // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft
        // one back.
        limited.rlim_cur = (rlim_t) bytes;
        ok = ok && ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    // Undoes the two changes in reverse order: the limit first, then the previous handler.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // The limits as they were, restored on destruction.
    rlimit previous {};
    // The SIGXFSZ handler in place before, put back on destruction.
    void (*previousHandler) (int) = nullptr;
    // True only when both reading and lowering the limit succeeded.
    bool ok = false;
};

// Text up to the first CRLF. With no CRLF, find gives npos and substr returns the whole request.
std::string requestLine (const std::string& request) { return request.substr (0, request.find ("\r\n")); }

std::string lowerCase (std::string s)
{
    // Casts to unsigned char first: passing a negative char other than EOF to std::tolower is
    // undefined.
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);

    return s;
}
} // namespace

//==============================================================================
TEST_F (VersionChecker, ThreadNameAndBuildSettings)
{
    // An answer without an update, so the checker's thread has something to finish on while its
    // settings are checked.
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));
    ASSERT_TRUE (server.isListening());

    auto checker = makeChecker (server.getEndpoint());
    // The thread name joins a fixed prefix and the product.
    EXPECT_EQ (checker->getThreadName(), "VelmorandVersionChecker_ORU");
    // Straight after construction, with no cache, nothing has been learned yet.
    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "");
    // Waits for the answer so that TearDown does not delete the folder under a running check.
    ASSERT_TRUE (waitForCallback());

    // The production location is computed, never used here.
    EXPECT_EQ (VelmorandVersionChecker::getDefaultCacheFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmorand"));

    // Builds made for development and tests stay on loopback.
    const juce::String buildEndpoint (VERANTO_UPDATE_ENDPOINT);
    // VERANTO_UPDATE_ENDPOINT comes from the build. Any of the three loopback spellings is
    // accepted.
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
    // The exact path and query, with producto before version_actual, and no extra parameters.
    EXPECT_EQ (requestLine (request), "GET /api/check_version.php?producto=ORU&version_actual=1.0.0 HTTP/1.1");

    // No body and nothing announcing one.
    const auto endOfHeaders = request.find ("\r\n\r\n");
    ASSERT_NE (endOfHeaders, std::string::npos);
    // The server waits 150 ms after the headers for trailing bytes, so any body sent right after
    // them would appear here and make the request longer.
    EXPECT_EQ (request.size(), endOfHeaders + 4) << request;
    const auto headers = lowerCase (request.substr (0, endOfHeaders));
    EXPECT_EQ (headers.find ("transfer-encoding"), std::string::npos);
    // A Content-Length header is tolerated only with value 0.
    const auto contentLength = headers.find ("content-length:");
    if (contentLength != std::string::npos)
    {
        // "content-length:" is 15 characters, so the value starts there. Up to four characters are
        // read and trimmed; for example " 0\r\n" becomes "0", giving 0.
        EXPECT_EQ (juce::String (headers.substr (contentLength + 15, 4)).trim().getIntValue(), 0);
    }
}

TEST_F (VersionChecker, EndpointWithTrailingSlashGivesTheSamePath)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    // The slash must not double up: the request line below is the same as without it.
    auto checker = makeChecker (server.getEndpoint() + "/");
    ASSERT_TRUE (waitForCallback());
    EXPECT_EQ (requestLine (server.getRequest (0)),
               "GET /api/check_version.php?producto=ORU&version_actual=1.0.0 HTTP/1.1");
}

TEST_F (VersionChecker, FullAnswerSetsFlagAndAddressAndWritesTheCache)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    // Time stamps taken around the check bound checkedAtMs from both sides.
    const auto before = juce::Time::currentTimeMillis();
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/descargas/oru-1.2.0");
    // After the thread ends and messages are pumped, the count must still be 1: the result is
    // posted once, not once per step.
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    pumpMessages (50);
    EXPECT_EQ (callbacks(), 1);

    // The file: UTF-8 without byte-order mark, CR LF line ends, the seven keys in order.
    ASSERT_TRUE (cacheFile().existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cacheFile().loadFileAsData (bytes));
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    ASSERT_GE (text.size(), 3u);
    // The first three bytes must not be a UTF-8 byte-order mark.
    EXPECT_NE (text.substr (0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ (text.front(), '{');

    // Every LF must follow a CR and every CR must precede an LF. Lone line ends of either kind
    // fail.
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
    // Seven keys, each on its own line, plus the braces' lines give at least eight line ends.
    EXPECT_GE (lineEnds, 8); // the framework's multi-line layout: one line per key, plus braces
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()));

    // Starts at 0, which is the '{' checked above, so the first key's position is always greater.
    size_t lastPosition = 0;
    for (auto* key : expectedKeys)
    {
        // Searches for the quoted key followed by a colon, so a key name appearing inside a value
        // does not match.
        const auto position = text.find ("\"" + std::string (key) + "\":");
        ASSERT_NE (position, std::string::npos) << key;
        EXPECT_GT (position, lastPosition) << key;
        lastPosition = position;
    }

    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    // Exactly the seven keys: nothing else from the answer is copied.
    EXPECT_EQ (cache.getDynamicObject()->getProperties().size(), 7);

    const auto& checkedAt = cache["checkedAtMs"];
    // A time stamp stored as a double would lose its integer type when read back.
    EXPECT_TRUE (checkedAt.isInt() || checkedAt.isInt64()) << "an integer, not a floating-point number";
    EXPECT_GE ((juce::int64) checkedAt, before);
    EXPECT_LE ((juce::int64) checkedAt, after);
    EXPECT_EQ (cache["checkedAgainstVersion"].toString(), "1.0.0");
    EXPECT_TRUE (cache["hay_actualizacion"].isBool());
    EXPECT_TRUE ((bool) cache["hay_actualizacion"]);
    EXPECT_TRUE (cache["es_mayor"].isBool());
    EXPECT_TRUE ((bool) cache["es_mayor"]);
    EXPECT_EQ (cache["version_disponible"].toString(), "1.2.0");
    // The escaped character in the answer must be stored decoded, and the newline kept inside the
    // text.
    EXPECT_EQ (cache["changelog"].toString(),
               juce::String (juce::CharPointer_UTF8 ("Nuevo: mejoras\nArreglos \xc3\xa1")));
    EXPECT_EQ (cache["url_descarga"].toString(), "https://velmorand.com/descargas/oru-1.2.0");
}

TEST_F (VersionChecker, PartialAnswerGivesEmptyTextsAndNoMajorUpdate)
{
    // Only the flag and the address; the other fields must fall back to defaults.
    TestHttpServer server (
        TestHttpServer::json (R"({"hay_actualizacion": true, "url_descarga": "https://velmorand.com/d/oru"})"));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/d/oru");

    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    EXPECT_TRUE ((bool) cache["hay_actualizacion"]);
    // Missing es_mayor is still written, as a boolean false rather than left out.
    EXPECT_TRUE (cache["es_mayor"].isBool());
    EXPECT_FALSE ((bool) cache["es_mayor"]);
    EXPECT_EQ (cache["version_disponible"].toString(), "");
    EXPECT_EQ (cache["changelog"].toString(), "");
    EXPECT_EQ (cache["url_descarga"].toString(), "https://velmorand.com/d/oru");
}

TEST_F (VersionChecker, FalseAnswerIsCachedAndReusedWithoutRequest)
{
    // The flag false, with nothing else. The cache still records it.
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));

    {
        // Scoped so the first checker is destroyed before the second one is built.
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
    // A fresh cache for this version means the constructor starts no thread at all.
    EXPECT_FALSE (second->isThreadRunning());
    EXPECT_FALSE (second->isNewVersionAvailable());
    // The callback still comes, posted from the constructor when the cache is used.
    ASSERT_TRUE (waitForCallback (2));
    // 300 ms more, to show that neither a late request nor a second callback follows.
    pumpMessages (300);
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (callbacks(), 2);
    EXPECT_FALSE (second->isNewVersionAvailable());
}

// Without the flag, nothing else of the answer is taken: the cache file keeps none of it.
TEST_F (VersionChecker, ObjectWithoutFlagCountsAsFalse)
{
    // Every other field is set but the flag is missing: the object must count as "no update".
    TestHttpServer server (
        TestHttpServer::json (R"({"es_mayor": true, "version_disponible": "9.9.9",)"
                              R"( "changelog": "Nuevo", "url_descarga": "https://velmorand.com/x"})"));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "");
    const auto cache = readCache();
    ASSERT_NE (cache.getDynamicObject(), nullptr);
    EXPECT_FALSE ((bool) cache["hay_actualizacion"]);
    EXPECT_TRUE (cache["es_mayor"].isBool());
    EXPECT_FALSE ((bool) cache["es_mayor"]);
    EXPECT_EQ (cache["version_disponible"].toString(), "");
    EXPECT_EQ (cache["changelog"].toString(), "");
    EXPECT_EQ (cache["url_descarga"].toString(), "");
}

TEST_F (VersionChecker, StatusCodeIsNotExamined)
{
    // A 404 with a JSON body is read like a 200. The loopback http address passes because the
    // service itself is on loopback.
    TestHttpServer server (
        TestHttpServer::http (404, "Not Found", "application/json",
                              R"({"hay_actualizacion": true, "url_descarga": "http://127.0.0.1/oru"})"));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "http://127.0.0.1/oru");
}

// Each body is received in full but is no JSON object: the callback is still posted, but nothing
// changes.
TEST_F (VersionChecker, BodiesThatAreNotJsonObjectsPostTheCallbackAndChangeNothing)
{
    // HTML, binary junk, an array, a bare boolean, invalid UTF-8 and an empty body.
    const std::vector<TestHttpServer::Answer> answers {
        TestHttpServer::http (
            500, "Internal Server Error", "text/html",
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
        // Reset for each answer so that waitForCallback(1) waits for this answer's callback.
        callbackCount->store (0);
        // A new server per answer, so each checker's request is the server's first and gets that
        // answer.
        TestHttpServer server (answers[i]);
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        pumpMessages (50);

        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_EQ (callbacks(), 1);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
        // No cache file is written, so nothing needs deleting between iterations.
        EXPECT_FALSE (cacheFile().exists());
    }
}

// Hostile JSON, as the service's answer and as the cache file. The framework's parser recurses
// without a limit: nesting beyond what an answer needs must be refused before it parses, while
// brackets, braces and quotes inside strings must not count.
namespace
{
// One hostile text and whether it must be accepted as announcing an update when it is the
// service's answer and when it is the cache file.
struct JsonRow
{
    const char* what;
    std::string text;
    bool fromService, fromCache; // taken as an answer announcing an update
};

// A fresh cache object announcing an update (also a good answer), with more members spliced in.
std::string freshObject (juce::int64 now, const std::string& moreMembers = {})
{
    // A fresh time stamp and this version let the same text serve as a usable cache file. As an
    // answer it also carries the flag and a safe address.
    return R"({"checkedAtMs": )" + std::to_string (now)
           + R"(, "checkedAgainstVersion": "1.0.0", "hay_actualizacion": true, )"
             R"("url_descarga": "https://velmorand.com/d")"
           + moreMembers + "}";
}

// The same object, exactly `size` bytes long through a changelog of x.
std::string freshObjectOfSize (juce::int64 now, size_t size)
{
    // The object with an empty changelog measures the fixed part; size must be at least that long.
    const auto bare = freshObject (now, R"(, "changelog": "")");
    // Pads the changelog with size minus the fixed part's length in x's. For example, a 150-byte
    // fixed part and size 16384 give 16234 x's, so the text is exactly size bytes.
    return freshObject (now, R"(, "changelog": ")" + std::string (size - bare.size(), 'x') + "\"");
}

// Concatenates piece times times; zero or fewer times gives an empty string.
std::string repeated (const std::string& piece, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += piece;

    return result;
}

// The caps written out as numbers, as the existing comment says, so a moved cap breaks these rows.
std::vector<JsonRow> hostileJson (juce::int64 now)
{
    // The caps as numbers, so that a test fails when one moves: an answer of 16 KiB, a cache file
    // of six answers' worth plus 1 KiB for its own keys, JSON nested 8 levels deep.
    constexpr size_t answerCap = 16 * 1024;
    // 6 * 16384 + 1024 = 99,328 bytes.
    constexpr size_t cacheCap = 6 * answerCap + 1024;
    // An object holding 7 brackets is 8 levels deep and passes; 8 brackets make 9 levels and are
    // refused.
    constexpr int depth = 8;

    // The nested-object rows stay under the size caps so that only depth refuses them. 2500 copies
    // of {"a": are 12,500 bytes, plus 2501 more, which is about 15,001 bytes, below 16,384. 16,000
    // copies give about 96,001 bytes, below 99,328.
    return {
        { "65,536 opening brackets", std::string (65536, '['), false, false },
        { "65,536 nested arrays, closed", std::string (65536, '[') + std::string (65536, ']'), false, false },
        { "2,500 nested objects (under the answer's cap)", repeated (R"({"a":)", 2500) + "1" + std::string (2500, '}'),
          false, false },
        { "16,000 nested objects (under the cache file's cap)",
          repeated (R"({"a":)", 16000) + "1" + std::string (16000, '}'), false, false },
        { "16,000 brackets in a good answer", freshObject (now, R"(, "extra": )" + std::string (16000, '[')), false,
          false },
        { "nesting at the limit",
          freshObject (now, R"(, "extra": )" + std::string ((size_t) depth - 1, '[') + "1"
                                + std::string ((size_t) depth - 1, ']')),
          true, true },
        { "one level deeper",
          freshObject (now,
                       R"(, "extra": )" + std::string ((size_t) depth, '[') + "1" + std::string ((size_t) depth, ']')),
          false, false },
        { "brackets and braces inside a string",
          freshObject (now, R"(, "changelog": ")" + repeated ("[{", 4000) + "\""), true, true },
        { "escaped quotes around brackets",
          freshObject (now, R"(, "changelog": "say \"[[[[[[[[[[\" {{{{{{{{{{ \\\"]]", )"
                            R"("version_disponible": "\\[{[{[{[{[{[{[{[{[{")"),
          true, true },
        { "a string ending in an escaped backslash, then deep nesting",
          freshObject (now, R"(, "changelog": "ends in a backslash \\", "extra": )" + std::string (100, '[')
                                + std::string (100, ']')),
          false, false },
        { "a single-quoted string with brackets and a double quote",
          freshObject (now, R"(, "extra": '[[[[[[[[[[ {{{{{{{{{{ " ]]')"), true, true },
        { "deep nesting between single-quoted double quotes",
          freshObject (now, R"(, "extra": ['"', )" + std::string (100, '[') + std::string (100, ']') + R"(, '"'])"),
          false, false },
        { "an answer of 16 KiB", freshObjectOfSize (now, answerCap), true, true },
        { "an answer one byte over 16 KiB", freshObjectOfSize (now, answerCap + 1), false, true },
        { "a cache file at its cap", freshObjectOfSize (now, cacheCap), false, true },
        { "a cache file one byte over its cap", freshObjectOfSize (now, cacheCap + 1), false, false },
    };
}
} // namespace

// Each hostile text is served as the answer. Only the rows marked fromService may set the flag,
// the address and a cache file.
TEST_F (VersionChecker, HostileJsonFromTheServiceIsRefusedBeforeParsing)
{
    for (const auto& row : hostileJson (juce::Time::currentTimeMillis()))
    {
        SCOPED_TRACE (row.what);
        // Removes the previous row's cache, which would otherwise be fresh and stop this checker
        // from asking at all.
        cacheFile().deleteFile();
        callbackCount->store (0);

        TestHttpServer server (TestHttpServer::json (row.text));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

        EXPECT_EQ (checker->isNewVersionAvailable(), row.fromService);
        EXPECT_EQ (checker->getDownloadUrl(), row.fromService ? "https://velmorand.com/d" : "");
        // A refused answer writes no cache; an accepted one does.
        EXPECT_EQ (cacheFile().existsAsFile(), row.fromService);
    }
}

// Each hostile text becomes the cache file while the server answers "no update". An accepted cache
// means no request and an update; a refused one means one request and no update.
TEST_F (VersionChecker, HostileCacheFilesCountAsNoCache)
{
    for (const auto& row : hostileJson (juce::Time::currentTimeMillis()))
    {
        SCOPED_TRACE (row.what);
        // Wipes the root, removing any cache the previous row's answer wrote.
        root.deleteRecursively();
        ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
        ASSERT_TRUE (cacheFile().replaceWithData (row.text.data(), row.text.size()));
        callbackCount->store (0);

        TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));
        auto checker = makeChecker (server.getEndpoint());
        // Read before any callback: the constructor decides from the cache synchronously.
        EXPECT_EQ (checker->isNewVersionAvailable(), row.fromCache);
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        // A usable cache suppresses the request entirely.
        EXPECT_EQ (server.getRequestCount(), row.fromCache ? 0 : 1);
        EXPECT_EQ (checker->isNewVersionAvailable(), row.fromCache);
    }
}

// The cache cap holds what the writer makes of the largest answer, whichever texts it carries:
// control characters become six-byte escapes, and JUCE 7 escapes every other non-ASCII character.
TEST_F (VersionChecker, CacheOfTheLargestAnswerIsReadBack)
{
    // One row per kind of character the writer may escape, filling the largest answer allowed.
    struct Row
    {
        const char* what;
        std::string character;
    };
    const Row rows[] = {
        { "control characters", "\x01" },
        { "two-byte letters", "\xc3\xa1" },
        { "characters outside the basic plane", "\xf0\x9f\x8e\xb8" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        root.deleteRecursively();
        callbackCount->store (0);

        const std::string head =
            R"({"hay_actualizacion": true, "url_descarga": "https://velmorand.com/d", "changelog": ")";
        // Leaves room for the closing quote and brace after the filling.
        auto fill = (size_t) VelmorandVersionChecker::maxResponseBytes - head.size() - 2;
        // fill / length copies of the character, then fill % length x's. With a 4-byte character
        // and a remainder of 3, for example, three x's complete the size.
        const auto answer = head + repeated (row.character, (int) (fill / row.character.size()))
                            + std::string (fill % row.character.size(), 'x') + "\"}";
        // The answer is exactly at the response cap, so it must be accepted and then cached.
        ASSERT_EQ (answer.size(), (size_t) VelmorandVersionChecker::maxResponseBytes);

        TestHttpServer server (TestHttpServer::json (answer));
        {
            // Scoped so the first checker is destroyed, and its write finished, before the cache
            // file is measured.
            auto checker = makeChecker (server.getEndpoint());
            ASSERT_TRUE (waitForCallback());
            ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
            ASSERT_TRUE (checker->isNewVersionAvailable());
        }

        // What the writer makes of the largest answer, escapes included, must fit under the cache
        // file cap.
        EXPECT_LE (cacheFile().getSize(), (juce::int64) VelmorandVersionChecker::maxCacheFileBytes);
        // The second checker must take that file as a fresh cache: no thread and no new request.
        auto second = makeChecker (server.getEndpoint());
        EXPECT_FALSE (second->isThreadRunning());
        EXPECT_TRUE (second->isNewVersionAvailable());
        EXPECT_EQ (server.getRequestCount(), 1);
    }
}

// None of these may block the constructor or be read: a link is not followed, and a FIFO, a
// device or a folder is not a cache file.
TEST_F (VersionChecker, CachePathThatIsNotARegularFileCountsAsNoCache)
{
    // A fresh cache file placed beside the real path, for the link rows to point at.
    const auto elsewhere = root.getChildFile ("elsewhere.json");
    const auto fifo = root.getChildFile ("fifo");
    // ASSERT inside the lambda only leaves the lambda; the failure still marks the test as failed.
    const auto link = [this] (const juce::File& target)
    { ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), cacheFile().getFullPathName().toRawUTF8()), 0); };

    struct Row
    {
        const char* what;
        std::function<void()> prepare;
    };
    // Each row puts something other than a regular file at the cache path.
    const Row rows[] = {
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (cacheFile().getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a symbolic link to a fresh cache file", [&] { link (elsewhere); } },
        { "a symbolic link to /dev/zero", [&] { link (juce::File ("/dev/zero")); } },
        { "a symbolic link to a FIFO",
          [&]
          {
              ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
              link (fifo);
          } },
        { "a folder", [&] { ASSERT_TRUE (cacheFile().createDirectory().wasOk()); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A clean root per row, so that one row's FIFO, link or folder does not remain for the
        // next.
        root.deleteRecursively();
        ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
        const auto freshAnswer = freshObject (juce::Time::currentTimeMillis());
        // Rewritten each row so that the last check compares with this row's text.
        ASSERT_TRUE (elsewhere.replaceWithData (freshAnswer.data(), freshAnswer.size()));
        row.prepare();
        callbackCount->store (0);

        TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));
        auto checker = makeChecker (server.getEndpoint());
        // Opening a FIFO with no writer blocks for reading, so reaching this line shows that the
        // constructor did not read it. The linked fresh cache also gave no update.
        EXPECT_FALSE (checker->isNewVersionAvailable());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        // Nothing usable was found, so the checker asks the service.
        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        // The cache written after the answer must not have gone through the link into its target.
        EXPECT_EQ (elsewhere.loadFileAsString().toStdString(), freshAnswer) << "a linked file is never written either";
    }
}

TEST_F (VersionChecker, EndlessBodyIsNotReadWithoutBound)
{
    // The server sends for as long as the client reads: only the bound ends the request.
    TestHttpServer server (TestHttpServer::endless());
    // Headers without Content-Length, then an endless body.
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    // The server got more than the response cap out, so it was the client's bound, not the server,
    // that ended the transfer.
    EXPECT_GT (server.getEndlessBytesSent(), VelmorandVersionChecker::maxResponseBytes);
    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_FALSE (cacheFile().exists());
}

//==============================================================================
TEST_F (VersionChecker, CacheWritten23HoursAgoIsUsedWithoutRequest)
{
    // Twenty-three hours back is inside the 24-hour window.
    writeCache (juce::Time::currentTimeMillis() - 23 * hourMs, version, true);
    TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));

    auto checker = makeChecker (server.getEndpoint());
    // Answered from the cache in the constructor, with no thread started.
    EXPECT_FALSE (checker->isThreadRunning());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/descargas/oru");

    ASSERT_TRUE (waitForCallback());
    pumpMessages (300);
    EXPECT_EQ (callbacks(), 1);
    // The server's "no update" is never asked for, so the cached update stands.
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

    // One time for every case, so the offsets are measured from the same instant.
    const auto now = juce::Time::currentTimeMillis();
    // Stale, from the future, for another version (an rc suffix counts as another version), not
    // JSON, an array and no time stamp: each one must lead to a request.
    const std::vector<Case> cases {
        { "25 hours old", [&] { writeCache (now - 25 * hourMs, version, true); } },
        { "from the future", [&] { writeCache (now + hourMs, version, true); } },
        { "for version 0.9.0", [&] { writeCache (now - hourMs, "0.9.0", true); } },
        { "for version 1.0.0-rc", [&] { writeCache (now - hourMs, "1.0.0-rc", true); } },
        { "not JSON",
          [&]
          {
              ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
              cacheFile().replaceWithText ("not json");
          } },
        { "an array",
          [&]
          {
              ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
              cacheFile().replaceWithText ("[1, 2]");
          } },
        { "without time stamp",
          [&]
          {
              ASSERT_TRUE (cacheFolder.createDirectory().wasOk());
              cacheFile().replaceWithText (R"({"checkedAgainstVersion": "1.0.0", "hay_actualizacion": true})");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Wipes and recreates the root. writeCache creates the cache folder itself; the other
        // cases create it explicitly.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
        // Reset before prepare and construction, so the wait below counts only this case's
        // callback.
        callbackCount->store (0);
        c.prepare();

        TestHttpServer server (TestHttpServer::json (R"({"hay_actualizacion": false})"));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_FALSE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");

        // The request's "no update" answer replaces whatever the case left there.
        const auto cache = readCache();
        EXPECT_EQ (cache["checkedAgainstVersion"].toString(), "1.0.0");
        EXPECT_FALSE ((bool) cache["hay_actualizacion"]);
    }
}

TEST_F (VersionChecker, UnwritableCacheFolderIsIgnored)
{
    // The cache folder's parent is a plain file: the folder can never be created (also as root).
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // Set before the checker is built, so the checker and cacheFile() both point under the
    // blocker.
    cacheFolder = blocker.getChildFile ("Velmorand");

    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

    // Failing to write the cache does not lose the answer.
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "https://velmorand.com/descargas/oru-1.2.0");
    EXPECT_FALSE (cacheFolder.exists());
    // The blocker is neither replaced nor removed.
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (VersionChecker, EmptyCacheLocationMeansNoCache)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    // An empty File for the cache folder turns caching off; the request still goes out.
    auto checker = std::make_unique<VelmorandVersionChecker> (
        product, version, [count = callbackCount] { ++*count; }, server.getEndpoint(), juce::File());
    ASSERT_TRUE (waitForCallback());
    EXPECT_TRUE (checker->isNewVersionAvailable());
    // Nothing was read from or written to a cache, and exactly one request was made.
    EXPECT_EQ (server.getRequestCount(), 1);
}

TEST_F (VersionChecker, MissingCacheFolderIsCreated)
{
    // Two missing levels: the checker must create parents as well.
    cacheFolder = root.getChildFile ("deeper").getChildFile ("Velmorand");
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    EXPECT_TRUE (cacheFile().existsAsFile());
}

// A write cut short (a full disk; here the process's file-size limit) leaves the old cache as it
// was, with no temporary file beside it. The limits run up to one byte short of the new file,
// and the file's own size must go through.
TEST_F (VersionChecker, CacheWriteCutShortLeavesTheOldCache)
{
    // One server answering fullAnswer for every checker in this test, through its repeating last
    // answer.
    TestHttpServer server (TestHttpServer::json (fullAnswer));

    // The size of the file an answer makes (its time stamp keeps 13 digits).
    {
        // No callback wait is needed here: once the thread has ended, the cache file is written.
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    }
    // The size the checker's write of this answer produces; the limits below are placed around it.
    const auto newSize = cacheFile().getSize();
    ASSERT_GT (newSize, 100);

    struct Row
    {
        const char* what;
        juce::int64 limit;
        bool replaced;
    };
    // Limits at 0, 1, half, and one byte short of the new file must all leave the old cache; a
    // limit equal to its size must let it through.
    const Row rows[] = {
        { "not one byte", 0, false },
        { "one byte", 1, false },
        { "half the file", newSize / 2, false },
        { "one byte short", newSize - 1, false },
        { "the whole file", newSize, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // Stale, so that the checker asks again and writes.
        writeCache (juce::Time::currentTimeMillis() - 25 * hourMs, version, false);
        juce::MemoryBlock before;
        ASSERT_TRUE (cacheFile().loadFileAsData (before));
        ASSERT_NE ((juce::int64) before.getSize(), newSize);

        {
            // Declared before the checker, so the limit still holds while the checker is destroyed
            // and is lifted only afterwards.
            ScopedFileSizeLimit limit (row.limit);
            ASSERT_TRUE (limit.ok);
            auto checker = makeChecker (server.getEndpoint());
            ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
            // The flag comes from the answer even when writing it failed.
            EXPECT_TRUE (checker->isNewVersionAvailable()) << "the answer counts, written or not";
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (cacheFile().loadFileAsData (after));

        if (row.replaced)
        {
            EXPECT_EQ ((juce::int64) after.getSize(), newSize);
            EXPECT_TRUE ((bool) readCache()["hay_actualizacion"]);
        }
        else
        {
            // Byte for byte the old file: no partial write reached it.
            EXPECT_EQ (after, before);
        }

        // Only the cache file itself is in the folder, so no temporary file is left beside it.
        EXPECT_EQ (cacheFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"),
                   juce::Array<juce::File> { cacheFile() });
    }
}

//==============================================================================
// The server never answers: the destructor must end the request itself (the client closes the
// connection while the server still holds it), and nothing of the request reaches anyone. How
// long closing takes is measured by veranto-bench (UpdateCheckClose).
TEST_F (VersionChecker, DestroyingWhileTheServerHangsEndsTheRequestAndDropsTheResult)
{
    // The server reads the request and never answers.
    TestHttpServer server (TestHttpServer::hang());
    auto checker = makeChecker (server.getEndpoint());

    // Wait until the request is really in flight.
    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount() == 1; }, answerTimeoutMs));
    pumpMessages (100);
    // No connection closed yet: the count below can only come from the destruction.
    EXPECT_EQ (server.getHangsEndedByClient(), 0);

    // The destructor must close the connection itself; the server notices the close and counts it.
    checker.reset();
    EXPECT_TRUE (pumpUntil ([&] { return server.getHangsEndedByClient() == 1; }, answerTimeoutMs));

    // Half a second of pumping shows that no callback and no cache write follow the destruction.
    pumpMessages (500);
    EXPECT_EQ (callbacks(), 0);
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (VersionChecker, PostedResultNeverRunsAfterDestruction)
{
    // From a fresh cache: the result is posted by the constructor.
    writeCache (juce::Time::currentTimeMillis() - hourMs, version, true);
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    // Built and destroyed at once. The result its constructor posted from the cache must be
    // dropped.
    makeChecker (server.getEndpoint()).reset();
    pumpMessages (300);
    EXPECT_EQ (callbacks(), 0);

    // From the network: the thread has posted its result, which has not been delivered yet.
    cacheFile().deleteFile();
    auto checker = makeChecker (server.getEndpoint());
    // The thread has finished and posted its result, but no messages have been pumped yet.
    ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
    EXPECT_TRUE (cacheFile().existsAsFile());
    // Destroying now must drop the result that is queued but not yet delivered.
    checker.reset();
    pumpMessages (300);
    EXPECT_EQ (callbacks(), 0);
    // The first checker used the cache, so only the second made a request.
    EXPECT_EQ (server.getRequestCount(), 1);
}

//==============================================================================
// The closer, which the editor hands its checker to: handing over returns while the name lookup
// hangs, and only the last reference to the closer waits for the check to end. The stand-in name
// server holds its answer until the hand-over has returned; how long anything takes is measured
// by veranto-bench (UpdateCheckHandOver*, UpdateCheckLastInstance*).
TEST_F (VersionChecker, HandingOverReturnsWhileTheNameLookupHangs)
{
    // Outside the namespace the test re-runs itself inside it; only the inner run reaches the body
    // below.
    if (! test::runsWithHangingLookup())
    {
        const auto run = test::runThisTestWithHangingLookup();

        // A system refusing user namespaces skips the test; any other failed run fails it.
        if (run.outcome == test::NamespaceRun::unavailable)
            GTEST_SKIP() << run.output;

        EXPECT_EQ (run.outcome, test::NamespaceRun::passed) << run.output;
        return;
    }

    // Inside the namespace: loopback is up and queries to port 53 go unanswered.
    test::SilentNameServer nameServer;
    // Without the server bound on port 53 the lookup would fail at once instead of hanging.
    ASSERT_TRUE (nameServer.isListening());
    auto log = std::make_shared<test::EventLog>();

    {
        // The closer reference lives only to the end of this block; its end must wait for the
        // checker.
        VersionCheckerCloser::Reference closer;
        // A name under .test, so its lookup goes to the silent server and hangs.
        auto checker = std::make_unique<test::LoggingChecker> ([count = callbackCount] { ++*count; },
                                                               "http://" + juce::String (test::hangingHost) + ":8787",
                                                               cacheFolder, log);
        // Waits until a query has reached the server, so the checker is stuck in name resolution.
        ASSERT_TRUE (pumpUntil ([&] { return nameServer.getQueryCount() > 0; }, answerTimeoutMs));

        // If close waited for the checker, it could not return before the release two lines down.
        // The log would then show "checker closed" first.
        closer->close (std::move (checker));
        log->add ("handed over");
        // Lets the lookup fail, so the check can end when the closer closes it.
        nameServer.release();
    }

    log->add ("last reference gone");
    // The order shows that handing over returned first and that the reference's end waited for the
    // checker to close.
    EXPECT_EQ (log->get(), (std::vector<std::string> { "handed over", "checker closed", "last reference gone" }));
    pumpMessages (100);
    EXPECT_EQ (callbacks(), 0);
    // The dropped check left neither a callback nor a cache file.
    EXPECT_FALSE (cacheFile().exists());
}

// No result reaches the callback once the checker has been handed over: neither one posted
// before and delivered after, nor an answer that arrives after (read, then dropped). The closer is
// kept busy with another check meanwhile, so that only the hand-over itself can silence them.
TEST_F (VersionChecker, HandedOverCheckerRunsNoCallback)
{
    // busy opens when the blocker's destructor starts waiting; release lets that destructor
    // finish.
    auto busy = std::make_shared<test::Gate>(), release = std::make_shared<test::Gate>();
    VersionCheckerCloser::Reference closer;
    // Declared after the closer, so it is destroyed first. release then opens before the closer
    // reference ends, even if an ASSERT leaves early.
    const test::OpenOnExit releaseOnExit { release };
    // The closer starts destroying the blocker and stays busy inside its destructor.
    closer->close (std::make_unique<test::ClosingBlocker> (busy, release));
    // Proceeds only once the closer is really busy, so nothing handed over below is closed yet.
    ASSERT_TRUE (busy->waitUntilOpen());
    auto log = std::make_shared<test::EventLog>();

    {
        SCOPED_TRACE ("posted before the hand-over");
        TestHttpServer server (TestHttpServer::json (fullAnswer));
        auto checker = makeChecker (server.getEndpoint());
        // The result has been posted but not delivered when the checker is handed over.
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));
        ASSERT_TRUE (cacheFile().existsAsFile());
        // The checker stays alive in the closer's queue, so only the hand-over can stop the queued
        // callback.
        closer->close (std::move (checker));
        pumpMessages (100);
        EXPECT_EQ (callbacks(), 0);
    }

    {
        SCOPED_TRACE ("arriving after the hand-over");
        cacheFile().deleteFile();
        // The server reads the request and holds its full answer until released.
        TestHttpServer server (TestHttpServer::held (TestHttpServer::json (fullAnswer)));
        auto checker = std::make_unique<test::LoggingChecker> ([count = callbackCount] { ++*count; },
                                                               server.getEndpoint(), cacheFolder, log);
        // Still valid after the move: the closer cannot destroy it while it is stuck on the
        // blocker.
        auto* handedOver = checker.get();
        ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount() == 1; }, answerTimeoutMs));
        closer->close (std::move (checker));

        // The closer waits on the blocker: the checker is still there, its request open.
        ASSERT_TRUE (log->get().empty()) << "handing over closed the checker";
        // The answer now reaches a checker that has already been handed over.
        server.releaseHeldAnswers();
        // The thread reads the answer and ends.
        ASSERT_TRUE (waitForThreadEnd (*handedOver, answerTimeoutMs));
        // The answer is dropped: no flag, no cache file and no callback.
        EXPECT_FALSE (handedOver->isNewVersionAvailable());
        EXPECT_FALSE (cacheFile().exists());
        pumpMessages (100);
        EXPECT_EQ (callbacks(), 0);
    }
}

// A reference that is not the last returns at once, even while the closer is busy; the last one
// returns only after every checker handed over has been closed. A later reference gets a closer
// again (a host loading the plug-in anew).
TEST_F (VersionChecker, LastReferenceToTheCloserWaitsForEveryCheckerHandedOver)
{
    // Both checkers' requests hang, so only their closing ends the connections.
    TestHttpServer server (TestHttpServer::hang());
    auto log = std::make_shared<test::EventLog>();
    auto busy = std::make_shared<test::Gate>(), release = std::make_shared<test::Gate>();
    // Two references share one closer; the second is the last to go.
    auto first = std::make_unique<VersionCheckerCloser::Reference>();
    auto last = std::make_unique<VersionCheckerCloser::Reference>();
    const test::OpenOnExit releaseOnExit { release };
    // Compares the addresses of the closers both references give.
    ASSERT_EQ (&**first, &**last) << "one closer for all instances";

    (*first)->close (std::make_unique<test::ClosingBlocker> (busy, release));
    // Waits until the closer is stuck in the blocker's destructor before handing anything else
    // over.
    ASSERT_TRUE (busy->waitUntilOpen());

    for (int i = 0; i < 2; ++i)
    {
        auto checker = std::make_unique<test::LoggingChecker> ([count = callbackCount] { ++*count; },
                                                               server.getEndpoint(), cacheFolder, log);
        // Each request must reach the server before its hand-over, so the i-th checker brings the
        // count to i + 1.
        ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount() == i + 1; }, answerTimeoutMs));
        (*first)->close (std::move (checker));
    }

    // Not the last reference, so this returns at once although the closer is still busy.
    first.reset();
    log->add ("first reference gone");
    // Lets the blocker's destructor finish, so the closer can move on to the two checkers.
    release->open();
    // The last reference waits until both checkers are closed; their destructors log before this
    // returns.
    last.reset();
    log->add ("last reference gone");

    EXPECT_EQ (log->get(), (std::vector<std::string> { "first reference gone", "checker closed", "checker closed",
                                                       "last reference gone" }));
    // Each closed checker closed its hanging connection.
    EXPECT_TRUE (pumpUntil ([&] { return server.getHangsEndedByClient() == 2; }, answerTimeoutMs));

    {
        // After the last reference has gone, a new one must get a working closer again.
        VersionCheckerCloser::Reference again;
        (*again).close (std::make_unique<test::LoggingChecker> (nullptr, server.getEndpoint(), cacheFolder, log));
    }

    log->add ("new reference gone");
    EXPECT_EQ (log->get().back(), "new reference gone");
    // Four earlier entries, then one "checker closed" and "new reference gone": the new closer
    // finished its checker before the scope ended.
    EXPECT_EQ (log->get().size(), 6u);
    // No checker in this test ran its callback.
    EXPECT_EQ (callbacks(), 0);
}

TEST_F (VersionChecker, ConnectionFailuresGiveNoCallbackAndNoCache)
{
    // A port with nobody listening.
    const auto freePort = TestHttpServer::findUnusedPort();
    ASSERT_GT (freePort, 0);

    // Each answer breaks the exchange differently. The two "body cut short" rows claim 500 bytes
    // and send fewer.
    const std::vector<std::pair<const char*, TestHttpServer::Answer>> answers {
        { "closed without answer", TestHttpServer::closeImmediately() },
        { "not HTTP", TestHttpServer::raw ("garbage that is not HTTP at all\r\n\r\n") },
        { "body cut short",
          TestHttpServer::raw ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n"
                               "{\"hay_actualizacion\": true, \"url_descarga\": \"https://velmorand.com/d\"}") },
        // The same, with the rest of the (complete-looking) object arriving while the body is read.
        { "body cut short while reading",
          TestHttpServer::raw ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n"
                               "{\"hay_actualizacion\": true, ",
                               "\"url_descarga\": \"https://velmorand.com/d\"}") },
        { "headers only, then closed",
          TestHttpServer::raw ("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n") },
    };

    {
        SCOPED_TRACE ("refused");
        // Connection refused: no callback, no flag and no cache file.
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
        // A new server per answer, so each checker's request is the first one.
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
    // The server never answers and never closes.
    TestHttpServer server (TestHttpServer::hang());
    auto checker = makeChecker (server.getEndpoint());

    // The 8000 ms time-out ends the request by itself; the thread then ends without a result.
    ASSERT_TRUE (waitForThreadEnd (*checker, networkTimeoutMs));
    pumpMessages (200);
    // One request, not retried after the time-out.
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (callbacks(), 0);
    EXPECT_FALSE (checker->isNewVersionAvailable());
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (VersionChecker, EmptyOnResultStillWritesTheCache)
{
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    // No callback at all: the checker must still save the answer.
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
    // The first request gets a 302 to /moved; the script's second answer goes to the request that
    // follows.
    TestHttpServer server (
        { TestHttpServer::raw (
              "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
          TestHttpServer::json (fullAnswer) });
    auto checker = makeChecker (server.getEndpoint());
    ASSERT_TRUE (waitForCallback());
    EXPECT_EQ (server.getRequestCount(), 2);
    // The redirect's target is asked for with a new request line.
    EXPECT_EQ (requestLine (server.getRequest (1)), "GET /moved HTTP/1.1");
    EXPECT_TRUE (checker->isNewVersionAvailable());
}

//==============================================================================
TEST_F (VersionChecker, UnsafeDownloadAddressesFromTheServerAreRefused)
{
    // None of these passes isSafe for a loopback service: scripts, files, relative paths and https
    // without a host.
    for (auto* url : { "javascript:alert(1)", "file:///etc/passwd", "/descargas/oru", "https://", "https:///x" })
    {
        SCOPED_TRACE (url);
        cacheFile().deleteFile();
        callbackCount->store (0);

        // Built with the JSON writer, so every address is escaped into valid JSON.
        juce::DynamicObject::Ptr answer (new juce::DynamicObject());
        answer->setProperty ("hay_actualizacion", true);
        answer->setProperty ("url_descarga", url);

        TestHttpServer server (TestHttpServer::json (juce::JSON::toString (juce::var (answer.get())).toStdString()));
        auto checker = makeChecker (server.getEndpoint());
        ASSERT_TRUE (waitForCallback());
        ASSERT_TRUE (waitForThreadEnd (*checker, answerTimeoutMs));

        // The update is still announced, but the address is dropped, both in memory and in the
        // cache.
        EXPECT_TRUE (checker->isNewVersionAvailable());
        EXPECT_EQ (checker->getDownloadUrl(), "");
        EXPECT_EQ (readCache()["url_descarga"].toString(), "");
    }
}

TEST_F (VersionChecker, UnsafeDownloadAddressInTheCacheIsRefused)
{
    // A fresh cache announcing an update, with a file address.
    writeCache (juce::Time::currentTimeMillis() - hourMs, version, true, "file:///etc/passwd");
    TestHttpServer server (TestHttpServer::json (fullAnswer));
    auto checker = makeChecker (server.getEndpoint());
    // The cache is used (no request), but its address is dropped.
    EXPECT_TRUE (checker->isNewVersionAvailable());
    EXPECT_EQ (checker->getDownloadUrl(), "");
    EXPECT_EQ (server.getRequestCount(), 0);
}

#endif // ! JUCE_WINDOWS
