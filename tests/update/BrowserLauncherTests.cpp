// The browser is started without a shell and without anything of the host: hostile download
// addresses reach the opener as one untouched argument and nothing they spell out ever runs; the
// opener starts with only stdin, stdout and stderr, on /dev/null, and no blocked or ignored
// signal. The openers here are stand-ins that only record how they were started; no browser is
// opened and nothing leaves the machine.

#include "update/BrowserLauncher.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD

# include "update/StandInOpeners.h"

# include <cerrno>
# include <csignal>
# include <cstdlib>
# include <fcntl.h>
# include <map>
# include <pthread.h>
# include <sys/wait.h>
# include <unistd.h>

using namespace veranto;

namespace
{
using veranto::test::StandInOpeners;

// Each address would, if a shell saw it, create the marker file named in it.
struct HostileAddress
{
    const char* what;
    juce::String address;
    juce::File marker;
};

std::vector<HostileAddress> hostileAddresses (const juce::File& markers)
{
    auto marker = [&] (const char* name) { return markers.getChildFile (name); };
    auto path = [&] (const char* name) { return marker (name).getFullPathName(); };

    return {
        { "command substitution (the reported address)", "https://example.invalid/$(touch$IFS/tmp/veranto-shell-ran)",
          juce::File ("/tmp/veranto-shell-ran") },
        { "command substitution", "https://example.invalid/$(touch$IFS" + path ("subst") + ")", marker ("subst") },
        { "backquotes", "https://example.invalid/`touch$IFS" + path ("backquote") + "`", marker ("backquote") },
        { "semicolon", "https://example.invalid/a;touch$IFS" + path ("semicolon"), marker ("semicolon") },
        { "and-list", "https://example.invalid/a&&touch$IFS" + path ("and") + "&&x", marker ("and") },
        { "pipe", "https://example.invalid/a|touch$IFS" + path ("pipe"), marker ("pipe") },
        { "closing double quote", "https://example.invalid/\";touch$IFS" + path ("dquote") + ";\"", marker ("dquote") },
        { "single quotes", "https://example.invalid/'$(touch$IFS" + path ("squote") + ")'", marker ("squote") },
        { "variable", "https://example.invalid/$HOME/${PATH}", {} },
        { "backslash and newline", "https://example.invalid/a\\\nb", {} },
    };
}
} // namespace

TEST (BrowserLauncher, HostileAddressesReachTheOpenerAsOneUntouchedArgument)
{
    StandInOpeners openers;
    const auto opener = openers.install ("xdg-open");
    const auto markers = openers.folder().getChildFile ("markers");
    ASSERT_TRUE (markers.createDirectory().wasOk());
    juce::File ("/tmp/veranto-shell-ran").deleteFile();

    for (const auto& row : hostileAddresses (markers))
    {
        SCOPED_TRACE (row.what);
        openers.clear();

        ASSERT_TRUE (BrowserLauncher::open (row.address));
        const auto calls = openers.waitForCalls (1);
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0], (StandInOpeners::Call { opener.getFullPathName(), row.address }));

        // A shell would have run its command before the opener started.
        if (row.marker != juce::File())
        {
            EXPECT_FALSE (row.marker.exists());
        }
    }
}

// What a host may have set up when the logo is clicked: a descriptor without close-on-exec, a
// signal blocked on the calling thread and one ignored by the whole process. The opener must
// start with none of it, and the host's own settings must stay as they were.
TEST (BrowserLauncher, OpenerStartsCleanInItsOwnSessionAndNothingIsLeftToReap)
{
    StandInOpeners openers;
    const auto opener = openers.install ("xdg-open");
    const juce::String address ("https://velmorand.com/descargas/oru?v=1.2.0");

    const auto hostFile = openers.folder().getChildFile ("host-file");
    ASSERT_TRUE (hostFile.replaceWithText ("the host's"));
    const auto hostDescriptor = ::open (hostFile.getFullPathName().toRawUTF8(), O_RDONLY); // no O_CLOEXEC
    ASSERT_GE (hostDescriptor, 0);

    sigset_t terminate, previousMask;
    sigemptyset (&terminate);
    sigaddset (&terminate, SIGTERM);
    ASSERT_EQ (::pthread_sigmask (SIG_BLOCK, &terminate, &previousMask), 0);

    struct sigaction ignore
    {
    }, previousAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ (::sigaction (SIGUSR2, &ignore, &previousAction), 0);

    const bool opened = BrowserLauncher::open (address);

    const auto descriptorFlags = ::fcntl (hostDescriptor, F_GETFD);
    sigset_t maskAfter;
    ::pthread_sigmask (SIG_SETMASK, &previousMask, &maskAfter);
    ::sigaction (SIGUSR2, &previousAction, nullptr);
    ::close (hostDescriptor);

    ASSERT_TRUE (opened);
    EXPECT_EQ (descriptorFlags & FD_CLOEXEC, 0) << "the host's descriptor keeps its flags";
    EXPECT_EQ (sigismember (&maskAfter, SIGTERM), 1) << "the calling thread keeps its mask";

    // What was spawned has been reaped, and the opener is nobody's child here.
    errno = 0;
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);

    const auto calls = openers.waitForCalls (1);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], (StandInOpeners::Call { opener.getFullPathName(), address }));

    const auto states = openers.startStates();
    ASSERT_EQ (states.size(), 1u);
    const auto& state = states[0];
    const std::map<int, juce::String> onlyStdioOnDevNull { { 0, "/dev/null" }, { 1, "/dev/null" }, { 2, "/dev/null" } };
    EXPECT_EQ (state.descriptors, onlyStdioOnDevNull);
    EXPECT_EQ (state.blockedSignals, "0000000000000000");
    EXPECT_EQ (state.ignoredSignals, "0000000000000000");
    EXPECT_EQ (state.sid, state.pid) << "the opener leads a session of its own";
    EXPECT_NE (state.sid, ::getsid (0));
}

TEST (BrowserLauncher, OnlyTheFirstOpenerFoundIsStarted)
{
    StandInOpeners openers;
    const auto failing = openers.install ("failing-opener");
    openers.install ("working-opener");
    const juce::String address = "https://velmorand.com/descargas/oru?v=1.2.0";

    // The launcher does not wait for the opener, so one that fails is still started.
    ASSERT_TRUE (BrowserLauncher::open (
        address, { "missing-opener", "relative/working-opener", "failing-opener", "working-opener" }));

    openers.waitForCalls (1);
    juce::Thread::sleep (200); // a second start, if any, would show up now
    const auto calls = openers.waitForCalls (1);

    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], (StandInOpeners::Call { failing.getFullPathName(), address }));
}

TEST (BrowserLauncher, NothingStartsWithoutAnAddressAnOpenerOrSetsid)
{
    StandInOpeners openers;
    const auto opener = openers.install ("xdg-open");

    struct Row
    {
        const char* what;
        juce::String address;
        juce::StringArray openerNames;
        bool setsidOnPath;
    };
    const Row rows[] = {
        { "an address an opener would take for an option", "--help", BrowserLauncher::getOpenerNames(), true },
        { "no address", {}, BrowserLauncher::getOpenerNames(), true },
        { "no opener on PATH", "https://velmorand.com/", { "no-such-opener", "relative/opener" }, true },
        { "no setsid on PATH", "https://velmorand.com/", { opener.getFullPathName() }, false },
    };

    const juce::String fullPath (std::getenv ("PATH"));

    for (const auto& row : rows)
    {
        ::setenv ("PATH",
                  row.setsidOnPath ? fullPath.toRawUTF8() : opener.getParentDirectory().getFullPathName().toRawUTF8(),
                  1);
        EXPECT_FALSE (BrowserLauncher::open (row.address, row.openerNames)) << row.what;
        ::setenv ("PATH", fullPath.toRawUTF8(), 1);
    }

    juce::Thread::sleep (200);
    EXPECT_TRUE (openers.waitForCalls (0, 0).empty());
}

#endif // JUCE_LINUX || JUCE_BSD
