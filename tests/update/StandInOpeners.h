#pragma once

// Stand-in browser openers for tests: copies of the argument recorder (tests/helpers) put on
// PATH, in a temporary folder, under an opener's name. Every start of one is recorded as the
// exact argument vector it received, with the descriptors and signal masks it started with.
// Linux and BSD (the openers are started from PATH there).

#include "common/PrivateTempFolder.h"
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace veranto::test
{
class StandInOpeners
{
public:
    using Call = std::vector<juce::String>; // argv[0], then every argument

    StandInOpeners()
    {
        bin.createDirectory();
        calls.createDirectory();

        if (const char* previous = std::getenv ("PATH"))
            oldPath = previous;

        const auto path = bin.getFullPathName() + (oldPath.isNotEmpty() ? ":" + oldPath : juce::String());
        ::setenv ("PATH", path.toRawUTF8(), 1);
        ::setenv ("VERANTO_RECORDER_DIR", calls.getFullPathName().toRawUTF8(), 1);
    }

    ~StandInOpeners()
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        ::unsetenv ("VERANTO_RECORDER_DIR");
        root.deleteRecursively();
    }

    /** Puts a recorder on PATH under this name; a name beginning with "failing-" exits with 3. */
    juce::File install (const juce::String& name) const
    {
        const auto file = bin.getChildFile (name);
        juce::File (VERANTO_ARGUMENT_RECORDER).copyFileTo (file);
        file.setExecutePermission (true);
        return file;
    }

    /** Waits until at least `count` starts are recorded (or the time-out passes) and returns
        every start recorded so far, in no particular order. */
    std::vector<Call> waitForCalls (int count, int timeoutMs = 10000) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (recordedFiles().size() < count && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);

        std::vector<Call> result;

        for (const auto& file : recordedFiles())
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            Call call;
            const auto* data = static_cast<const char*> (bytes.getData());

            for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
                if (data[i] == '\0')
                {
                    call.push_back (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }

            result.push_back (call);
        }

        return result;
    }

    /** What a start found when it began (see tests/helpers/ArgumentRecorder.cpp). */
    struct StartState
    {
        std::map<int, juce::String> descriptors; // descriptor -> what it points to
        juce::String blockedSignals, ignoredSignals; // hexadecimal masks, as /proc/self/status gives them
        int pid = 0, sid = 0;
    };

    /** The state of every start recorded so far (call waitForCalls first), in no particular order. */
    std::vector<StartState> startStates() const
    {
        std::vector<StartState> result;

        for (const auto& file : recordedFiles())
        {
            StartState state;
            juce::StringArray lines;
            file.getSiblingFile (file.getFileName().replace ("call-", "state-")).readLines (lines);

            for (const auto& line : lines)
            {
                const auto key = line.upToFirstOccurrenceOf (" ", false, false);
                const auto value = line.fromFirstOccurrenceOf (" ", false, false).trim();

                if (key == "fd")
                    state.descriptors[value.getIntValue()] = value.fromFirstOccurrenceOf (" ", false, false);
                else if (key == "SigBlk:")
                    state.blockedSignals = value;
                else if (key == "SigIgn:")
                    state.ignoredSignals = value;
                else if (key == "pid")
                    state.pid = value.getIntValue();
                else if (key == "sid")
                    state.sid = value.getIntValue();
            }

            result.push_back (state);
        }

        return result;
    }

    /** Forgets every recorded start. */
    void clear() const
    {
        for (const auto& file : calls.findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }

    juce::File folder() const { return root; }

private:
    juce::Array<juce::File> recordedFiles() const
    {
        juce::Array<juce::File> complete;

        for (const auto& file : calls.findChildFiles (juce::File::findFiles, false, "call-*"))
            if (! file.hasFileExtension ("part"))
                complete.add (file);

        return complete;
    }

    juce::String oldPath;
    juce::File root = veranto::test::privateTempFolder ("veranto-openers");
    juce::File bin = root.getChildFile ("bin");
    juce::File calls = root.getChildFile ("calls");
};
} // namespace veranto::test
