#pragma once

#include <juce_core/juce_core.h>

/** Opens a web address in the user's browser without ever handing it to a shell.

    The framework's own call on Linux builds a command line of the form
    xdg-open "<address>" || firefox "<address>" || ... and runs it with /bin/sh -c, where
    $(...), `...` and $VAR inside the quotes are still expanded: an address taken from outside
    could run commands. Here, on Linux and BSD, each opener is started directly (execve) with the
    address as its one and only argument, in a detached session; the next opener is tried only
    when the previous one cannot be started or exits with a failure, as the framework's chain
    does. On Windows and macOS the framework's call involves no shell and is used as it is.

    The address is passed on byte for byte; checking that it is an address worth opening is the
    caller's job (VelmorandVersionChecker::isSafeDownloadUrl).
*/
class BrowserLauncher
{
public:
    /** Starts the browser on address. Returns false when nothing could be started: an empty
        address, one that an opener would read as an option (a leading '-'), no opener found, or
        the process could not be created. Call on the message thread. */
    static bool open (const juce::String& address);

    /** As open(), trying the given openers in order instead of the usual ones (on Linux and BSD;
        elsewhere they are not used). */
    static bool open (const juce::String& address, const juce::StringArray& openerNames);

    /** The openers tried in order, looked up on PATH unless they are absolute paths. */
    static juce::StringArray getOpenerNames();
};
