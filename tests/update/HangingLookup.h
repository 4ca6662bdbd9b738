#pragma once

// A name lookup that never answers, for the update check's tests and benchmarks. A test runs
// itself again under tests/update/with-hanging-lookup.sh (a user, network and mount namespace of
// its own, whose resolv.conf names 127.0.0.1 only); there a SilentNameServer takes the queries on
// 127.0.0.1:53 and answers none until released. Nothing leaves the namespace: its only interface
// is its own loopback. Linux only.

#include <juce_core/juce_core.h>

#ifdef VERANTO_HANGING_LOOKUP_SCRIPT
# include <gtest/gtest.h>
#endif

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace veranto::test
{
/** A name under the reserved .test domain: inside the namespace, its lookup hangs. */
constexpr const char* hangingHost = "update.velmorand.test";

/** True inside with-hanging-lookup.sh. */
inline bool runsWithHangingLookup()
{
    const auto* value = std::getenv ("VERANTO_HANGING_LOOKUP");
    return value != nullptr && std::string (value) == "1";
}

#ifdef VERANTO_HANGING_LOOKUP_SCRIPT
struct NamespaceRun
{
    enum Outcome
    {
        passed,
        failed,
        unavailable
    } outcome = failed;
    juce::String output;
};

/** Runs the current test case alone in a new process under with-hanging-lookup.sh (path given by
    the build), the resolver waiting 30 s for an answer, once: far longer than any test takes
    to get there, so that only a release ends a lookup. unavailable: the system refuses user
    namespaces; util-linux's unshare missing is a failure. */
inline NamespaceRun runThisTestWithHangingLookup()
{
    NamespaceRun run;
    juce::ChildProcess probe;

    if (! probe.start (juce::StringArray { "unshare", "--user", "--map-root-user", "--net", "--mount", "true" },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "util-linux unshare is missing (the test command installs it)";
        return run;
    }

    const auto probeOutput = probe.readAllProcessOutput();

    if (probe.getExitCode() != 0)
    {
        run.outcome = NamespaceRun::unavailable;
        run.output = "user namespaces are unavailable here (unshare --user --map-root-user --net --mount: "
                     + probeOutput.trim() + ")";
        return run;
    }

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;

    if (! child.start (juce::StringArray { VERANTO_HANGING_LOOKUP_SCRIPT, "--resolver-options", "timeout:30 attempts:1",
                                           "--", self, filter },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " VERANTO_HANGING_LOOKUP_SCRIPT;
        return run;
    }

    run.output = child.readAllProcessOutput();

    // Exactly this case ran, and passed.
    if (child.getExitCode() == 0 && run.output.contains ("[  PASSED  ] 1 test.")
        && ! run.output.contains ("[  SKIPPED ]"))
        run.outcome = NamespaceRun::passed;

    // Shown on failure, where ctest would take gtest's skip marker for a skip of this case.
    run.output = run.output.replace ("[  SKIPPED ]", "[ (skipped) ]");
    return run;
}
#endif

/** The name server of the namespace: brings its loopback up and takes queries on 127.0.0.1:53,
    answering none of them until release() (then REFUSED, to those held and to any later one).
    Does nothing outside with-hanging-lookup.sh. */
class SilentNameServer
{
public:
    SilentNameServer()
    {
        if (! runsWithHangingLookup())
            return;

        bringLoopbackUp();

        fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (53);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        if (fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            fd = -1;
        }

        if (fd >= 0)
            thread = std::thread ([this] { serve(); });
    }

    ~SilentNameServer()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();

        if (fd >= 0)
            ::close (fd);
    }

    /** The namespace starts with its loopback down. */
    static void bringLoopbackUp()
    {
        const auto s = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

        if (s < 0)
            return;

        ifreq request {};
        std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);

        if (::ioctl (s, SIOCGIFFLAGS, &request) == 0)
        {
            request.ifr_flags |= IFF_UP;
            ::ioctl (s, SIOCSIFFLAGS, &request);
        }

        ::close (s);
    }

    bool isListening() const { return fd >= 0; }
    int getQueryCount() const { return queryCount.load(); }

    /** Answers the held queries, and every later one at once. */
    void release() { released = true; }

private:
    struct Query
    {
        std::vector<unsigned char> bytes;
        sockaddr_in from {};
    };

    // REFUSED, with the query's header and question.
    void refuse (const Query& query) const
    {
        if (query.bytes.size() < 12)
            return;

        size_t end = 12;

        while (end < query.bytes.size() && query.bytes[end] != 0)
            end += 1u + query.bytes[end];

        end += 1 + 4; // the name's last byte, then type and class

        if (end > query.bytes.size())
            return;

        std::vector<unsigned char> answer (query.bytes.begin(), query.bytes.begin() + (std::ptrdiff_t) end);
        answer[2] |= 0x80; // a response
        answer[3] = (unsigned char) ((answer[3] & 0xf0) | 5); // REFUSED
        std::fill (answer.begin() + 6, answer.begin() + 12, (unsigned char) 0);
        ::sendto (fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*> (&query.from),
                  sizeof (query.from));
    }

    void serve()
    {
        std::vector<Query> held;
        unsigned char buffer[1500];

        while (! stopping)
        {
            pollfd p { fd, POLLIN, 0 };

            if (::poll (&p, 1, 20) > 0)
            {
                Query query;
                socklen_t length = sizeof (query.from);
                const auto n =
                    ::recvfrom (fd, buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&query.from), &length);

                if (n > 0)
                {
                    query.bytes.assign (buffer, buffer + n);
                    held.push_back (std::move (query));
                    ++queryCount;
                }
            }

            if (released)
            {
                for (const auto& query : held)
                    refuse (query);

                held.clear();
            }
        }
    }

    int fd = -1;
    std::atomic<bool> stopping { false }, released { false };
    std::atomic<int> queryCount { 0 };
    std::thread thread;
};
} // namespace veranto::test
