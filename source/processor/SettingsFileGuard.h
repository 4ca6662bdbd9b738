#pragma once

#include "processor/SettingsFileCheck.h"

#include <juce_core/juce_core.h>

namespace veranto
{
/** Keeps a settings file that SettingsFileCheck refuses away from the framework: the Standalone
    calls it before the framework opens the file. A refused file is renamed beside itself as
    "<name>.refused-<date>-<time>" (with "-2", "-3", … if that name is taken), so that the user
    can find it and the program starts with its defaults and writes a new file as usual.
*/
class SettingsFileGuard
{
public:
    struct Outcome
    {
        bool refused = false;
        SettingsFileCheck::Verdict verdict = SettingsFileCheck::Verdict::acceptable;
        juce::File setAsideAs; // where the refused file now is; empty if it could not be moved
        bool fileMayBeOpened = true; // false while a refused file is still in its place

        /** One line for stderr: which file, why, and where it went. Empty when nothing was refused. */
        juce::String summary (const juce::File& settingsFile) const;
    };

    /** Checks settingsFile (a missing file, or one that is not a plain file, is left to the
        framework, which cannot read it either) and sets it aside when it is refused; now names
        the copy. */
    static Outcome checkAndSetAside (const juce::File& settingsFile, juce::Time now);
};
} // namespace veranto
