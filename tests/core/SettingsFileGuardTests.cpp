// A refused settings file is moved aside under a name the user can find, byte for byte as it was;
// a good, missing or unreadable one is left to the framework.
#include "common/PrivateTempFolder.h"
#include "processor/SettingsFileGuard.h"

#include <gtest/gtest.h>

using namespace veranto;

namespace
{
// Each test gets its own temporary folder, made on construction and removed with everything in it
// on destruction, so files left by one test do not reach the next.
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Members are initialised before the constructor body runs, so the folder is already chosen
    // when createDirectory is called on it.
    const juce::File folder = test::privateTempFolder ("veranto-guard");
};

// 5 March 2024, 14:07:09 local time.
const juce::Time when (2024, 2, 5, 14, 7, 9, 0, true);

// The guard refuses this filterState value, which gives the refusedState verdict below; the moved
// file is compared with this exact text, so it must stay as written.
const char* const refusedText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                "  <VALUE name=\"filterState\" val=\"-1.AAAA\"/>\n</PROPERTIES>\n";
} // namespace

TEST (SettingsFileGuard, RefusedFileIsMovedAsideUnchanged)
{
    Folder f;
    const auto settings = f.file ("ORU Veranto.settings");
    // With asUnicode and header bytes off and no line-ending replacement, replaceWithText writes
    // the text exactly as given, which the byte-for-byte comparison after the move relies on.
    ASSERT_TRUE (settings.replaceWithText (refusedText, false, false, nullptr));

    const auto outcome = SettingsFileGuard::checkAndSetAside (settings, when);

    EXPECT_TRUE (outcome.refused);
    EXPECT_EQ (outcome.verdict, SettingsFileCheck::Verdict::refusedState);
    // The set-aside name is the settings name plus ".refused-" and a stamp of `when` as
    // year-month-day-hourminutesecond; the juce::Time constructor takes a zero-based month, so the
    // stamp shows it one higher.
    const auto expected = f.file ("ORU Veranto.settings.refused-2024-03-05-140709");
    EXPECT_EQ (outcome.setAsideAs, expected);
    EXPECT_FALSE (settings.exists());
    EXPECT_EQ (expected.loadFileAsString(), juce::String (refusedText));
    // Once the refused file has been moved away, opening the settings path is still allowed.
    EXPECT_TRUE (outcome.fileMayBeOpened);

    // The summary must name both paths on a single line; for a file left alone it is empty, as the
    // next test checks.
    const auto line = outcome.summary (settings);
    EXPECT_TRUE (line.contains (settings.getFullPathName())) << line;
    EXPECT_TRUE (line.contains (expected.getFullPathName())) << line;
    EXPECT_FALSE (line.containsChar ('\n'));
}

// With the stamped name and its "-2" form already taken, the guard counts on to "-3" and leaves
// both earlier files as they were.
TEST (SettingsFileGuard, TakenNamesAreNotOverwritten)
{
    Folder f;
    const auto settings = f.file ("ORU Veranto.settings");
    const auto first = f.file ("ORU Veranto.settings.refused-2024-03-05-140709");
    const auto second = f.file ("ORU Veranto.settings.refused-2024-03-05-140709-2");
    ASSERT_TRUE (first.replaceWithText ("earlier"));
    ASSERT_TRUE (second.replaceWithText ("earlier still"));
    ASSERT_TRUE (settings.replaceWithText (refusedText, false, false, nullptr));

    const auto outcome = SettingsFileGuard::checkAndSetAside (settings, when);

    EXPECT_EQ (outcome.setAsideAs, f.file ("ORU Veranto.settings.refused-2024-03-05-140709-3"));
    EXPECT_EQ (first.loadFileAsString(), "earlier");
    EXPECT_EQ (second.loadFileAsString(), "earlier still");
}

// A good file and a missing one are left to the framework; one past the size cap is moved aside
// unread.
TEST (SettingsFileGuard, OnlyRefusedFilesAreMoved)
{
    Folder f;
    const auto settings = f.file ("ORU Veranto.settings");

    // The folder is still empty here: a missing file is not refused and may be opened.
    auto outcome = SettingsFileGuard::checkAndSetAside (settings, when);
    EXPECT_FALSE (outcome.refused);
    EXPECT_TRUE (outcome.fileMayBeOpened);
    EXPECT_TRUE (outcome.summary (settings).isEmpty());

    const juce::String good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"windowX\" val=\"120\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (settings.replaceWithText (good, false, false, nullptr));
    outcome = SettingsFileGuard::checkAndSetAside (settings, when);
    EXPECT_FALSE (outcome.refused);
    EXPECT_EQ (settings.loadFileAsString(), good);
    // Only the settings file is in the folder, so nothing was set aside for the good one.
    EXPECT_EQ (f.folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // 300 KiB of zero bytes, past the size cap, so the verdict is tooLarge.
    juce::MemoryBlock large (300 * 1024, true);
    ASSERT_TRUE (settings.replaceWithData (large.getData(), large.getSize()));
    outcome = SettingsFileGuard::checkAndSetAside (settings, when);
    EXPECT_EQ (outcome.verdict, SettingsFileCheck::Verdict::tooLarge);
    // The set-aside file keeps its full size, so it was moved rather than truncated or rewritten.
    EXPECT_EQ (outcome.setAsideAs.getSize(), 300 * 1024);
}
