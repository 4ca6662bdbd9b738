#pragma once

#include <juce_core/juce_core.h>

namespace veranto::test
{
/** A folder of the caller's own in the temporary folder (not created). Tests run as parallel
    processes, and the framework's next-free-name search would hand two of them the same folder,
    each then deleting the other's files: a random name never collides. */
inline juce::File privateTempFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (prefix + "-" + juce::Uuid().toString());
}
} // namespace veranto::test
