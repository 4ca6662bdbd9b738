/*
 * Checks the Standalone's settings file with SettingsFileCheck before the framework reads it, and
 * renames a refused file so it is not read. checkAndSetAside returns early for a missing or
 * non-plain file. Otherwise checkFile reads at most one byte past the cap and asks for a verdict.
 * Only on a refusal does freeName pick an unused sibling name for the move. The Outcome records
 * the verdict, where the file went and whether its old path is free, and summary turns that into
 * one line.
 */
#include "processor/SettingsFileGuard.h"

namespace veranto
{
namespace
{
// At most one byte past the cap is read: that is enough to refuse a longer file, however long.
SettingsFileCheck::Verdict checkFile (const juce::File& file)
{
    // The read loop below is bounded on its own; this only spares opening a file already known to
    // be too large.
    if (file.getSize() > (juce::int64) SettingsFileCheck::maxFileBytes)
        return SettingsFileCheck::Verdict::tooLarge;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return SettingsFileCheck::Verdict::acceptable; // nor can the framework read it

    // Room for the cap plus one byte: a file of exactly maxFileBytes stops the loop at end of
    // file, while any longer one brings size to maxFileBytes + 1, which check is handed as a size
    // above the cap.
    juce::HeapBlock<char> bytes (SettingsFileCheck::maxFileBytes + 1);
    std::size_t size = 0;
    while (size <= SettingsFileCheck::maxFileBytes)
    {
        // Each request asks only for the room left, so size never passes maxFileBytes + 1 and the
        // loop stops once it gets there.
        const int got = in.read (bytes.get() + size, (int) (SettingsFileCheck::maxFileBytes + 1 - size));
        if (got <= 0)
            break;
        size += (std::size_t) got;
    }
    return SettingsFileCheck::check (bytes.get(), size);
}

juce::File freeName (const juce::File& settingsFile, juce::Time now)
{
    const auto base = settingsFile.getFileName() + ".refused-" + now.formatted ("%Y-%m-%d-%H%M%S");
    auto candidate = settingsFile.getSiblingFile (base);
    // Tries base, then base-2, base-3 and so on until no file has the name; with base and base-2
    // both taken it returns base-3.
    for (int n = 2; candidate.exists(); ++n)
        candidate = settingsFile.getSiblingFile (base + "-" + juce::String (n));
    return candidate;
}
} // namespace

juce::String SettingsFileGuard::Outcome::summary (const juce::File& settingsFile) const
{
    if (! refused)
        return {};
    const auto why = "the settings file \"" + settingsFile.getFullPathName() + "\" was not read ("
                     + SettingsFileCheck::describe (verdict) + ")";
    // setAsideAs is set only when moveFileTo succeeded, so a non-empty file here means the move
    // happened.
    if (setAsideAs != juce::File())
        return why + " and was moved to \"" + setAsideAs.getFullPathName() + "\"; starting with default settings.";
    if (fileMayBeOpened)
        return why + " and is gone; starting with default settings.";
    return why + " and could not be moved aside; starting with default settings, which will not be saved.";
}

SettingsFileGuard::Outcome SettingsFileGuard::checkAndSetAside (const juce::File& settingsFile, juce::Time now)
{
    Outcome outcome;
    if (! settingsFile.existsAsFile())
        return outcome;

    outcome.verdict = checkFile (settingsFile);
    if (outcome.verdict == SettingsFileCheck::Verdict::acceptable)
        return outcome;

    outcome.refused = true;
    const auto target = freeName (settingsFile, now);
    // On a failed move setAsideAs stays empty, and summary chooses between "is gone" and "will not
    // be saved" by fileMayBeOpened.
    if (settingsFile.moveFileTo (target))
        outcome.setAsideAs = target;
    // Another instance starting at the same time may have moved it first.
    outcome.fileMayBeOpened = ! settingsFile.exists();
    return outcome;
}
} // namespace veranto
