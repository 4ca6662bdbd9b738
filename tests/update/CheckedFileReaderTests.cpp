// Reading a small file whole: only a regular file, up to a cap, without following a link and
// without blocking. The checker's cache file, read through this, is tested in
// VersionCheckerTests.cpp.

#include "update/CheckedFileReader.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS

# include "common/PrivateTempFolder.h"

# include <functional>
# include <sys/stat.h>
# include <unistd.h>

using namespace veranto;

// Checks CheckedFileReader::read with a 10-byte cap: each row rebuilds "file" as a regular file, a
// link, a FIFO or a folder, and only regular files of at most 10 bytes may be read, their bytes
// returned whole.
TEST (CheckedFileReader, ReadsOnlyRegularFilesUpToTheCap)
{
    const auto root = veranto::test::privateTempFolder ("veranto-file-reader-tests");
    ASSERT_TRUE (root.createDirectory().wasOk());
    const auto file = root.getChildFile ("file");
    const auto target = root.getChildFile ("target");
    const auto fifo = root.getChildFile ("fifo");

    // An empty text goes through create, since there is nothing to write; a failed assertion ends
    // only this lambda, not the test.
    const auto write = [] (const juce::File& f, const std::string& text)
    { ASSERT_TRUE (text.empty() ? f.create().wasOk() : f.replaceWithData (text.data(), text.size())); };
    const auto link = [&] (const juce::File& to)
    { ASSERT_EQ (::symlink (to.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0); };

    struct Row
    {
        const char* what;
        std::function<void()> prepare;
        const char* expected; // nullptr: refused
    };
    const Row rows[] = {
        { "a file at the cap", [&] { write (file, "0123456789"); }, "0123456789" },
        { "an empty file", [&] { write (file, ""); }, "" },
        { "a file one byte over the cap", [&] { write (file, "0123456789a"); }, nullptr },
        { "no file", [] {}, nullptr },
        { "a symbolic link to a small file", [&] { link (target); }, nullptr },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); }, nullptr },
        { "a symbolic link to a FIFO",
          [&]
          {
              // The FIFO has no writer, so a blocking open of it, through the link, would wait for
              // ever instead of failing.
              ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
              link (fifo);
          },
          nullptr },
        { "a symbolic link to /dev/zero", [&] { link (juce::File ("/dev/zero")); }, nullptr },
        { "a folder", [&] { ASSERT_TRUE (file.createDirectory().wasOk()); }, nullptr },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Clears the previous row's file, FIFO or folder, which would otherwise block mkfifo and
        // symlink here.
        file.deleteRecursively();
        fifo.deleteFile();
        // The target is rewritten each pass, so the link row is refused because of the link, not
        // because its target is missing.
        write (target, "small");
        row.prepare();

        juce::MemoryBlock bytes;
        const bool read = CheckedFileReader::read (file, 10, bytes);
        EXPECT_EQ (read, row.expected != nullptr);

        // Skips the comparison when a refused row was read, so that failure is reported once,
        // above.
        if (read && row.expected != nullptr)
        {
            EXPECT_EQ (bytes.toString(), row.expected);
        }
    }

    // A device read directly, not through a link.
    juce::MemoryBlock bytes;
    EXPECT_FALSE (CheckedFileReader::read (juce::File ("/dev/zero"), 10, bytes));

    root.deleteRecursively();
}

#endif // ! JUCE_WINDOWS
