#pragma once

#include <juce_core/juce_core.h>

namespace veranto
{
/** Opens a web address in the user's browser without a shell and without forking the host: the
    framework's call on Linux ran a shell command line, where an address from outside could run
    commands, and forked the whole host. Checking the address is the caller's job (see
    docs/update-check.md for how the opener is started).
*/
class BrowserLauncher
{
public:
    /** Starts the browser on address. Returns true if the opener was started: false for an empty
        address, one that an opener would read as an option (a leading '-'), no opener or no
        setsid on PATH, or when the process could not be created. Whether the browser then shows
        the page is the opener's business. Call on the message thread. */
    static bool open (const juce::String& address);

    /** As open(), with the first of the given openers found instead of the usual ones (on Linux
        and BSD; elsewhere they are not used). */
    static bool open (const juce::String& address, const juce::StringArray& openerNames);

    /** The openers looked for in order, on PATH unless they are absolute paths. */
    static juce::StringArray getOpenerNames();
};
} // namespace veranto
