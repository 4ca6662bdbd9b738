// The browser is started without a shell: hostile download addresses reach the opener as one
// untouched argument, and nothing they spell out ever runs. The openers here are stand-ins that
// only record how they were started; no browser is opened and nothing leaves the machine.

#include "update/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD

#include "update/StandInOpeners.h"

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
        ASSERT_EQ (calls.size(), 1u) << "the first opener succeeds, so no other one runs";
        EXPECT_EQ (calls[0], (StandInOpeners::Call { opener.getFullPathName(), row.address }));

        // A shell would have run its command before the opener started.
        if (row.marker != juce::File())
        {
            EXPECT_FALSE (row.marker.exists());
        }
    }
}

TEST (BrowserLauncher, NextOpenerRunsOnlyWhenTheOneBeforeFails)
{
    StandInOpeners openers;
    const auto failing = openers.install ("failing-opener");
    const auto working = openers.install ("working-opener");
    openers.install ("never-reached");
    const juce::String address = "https://velmorand.com/descargas/oru?v=1.2.0";

    ASSERT_TRUE (BrowserLauncher::open (address, { "missing-opener", "failing-opener", "working-opener", "never-reached" }));

    auto calls = openers.waitForCalls (2);
    juce::Thread::sleep (200); // a third start, if any, would show up now
    calls = openers.waitForCalls (2);
    std::sort (calls.begin(), calls.end(), [] (const auto& a, const auto& b) { return a[0] < b[0]; });

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], (StandInOpeners::Call { failing.getFullPathName(), address }));
    EXPECT_EQ (calls[1], (StandInOpeners::Call { working.getFullPathName(), address }));
}

TEST (BrowserLauncher, NothingStartsWithoutAnAddressOrAnOpener)
{
    StandInOpeners openers;
    openers.install ("xdg-open");

    // An address an opener would take for an option, and no address at all.
    EXPECT_FALSE (BrowserLauncher::open ("--help"));
    EXPECT_FALSE (BrowserLauncher::open ({}));
    EXPECT_FALSE (BrowserLauncher::open ("https://velmorand.com/", { "no-such-opener", "relative/opener" }));

    juce::Thread::sleep (200);
    EXPECT_TRUE (openers.waitForCalls (0, 0).empty());
}

#endif // JUCE_LINUX || JUCE_BSD
