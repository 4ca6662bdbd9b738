#pragma once

#include <juce_core/juce_core.h>

namespace veranto
{
/** Opens a web address in the user's browser without a shell and without forking the host.

    The framework's own call on Linux builds a command line of the form
    xdg-open "<address>" || firefox "<address>" || ... and runs it with /bin/sh -c, where
    $(...), `...` and $VAR inside the quotes are still expanded: an address taken from outside
    could run commands. It also forks the whole host to do so.

    Here, on Linux and BSD, the first opener found on PATH gets the address as its one and only
    argument. It is started through util-linux's setsid --fork, spawned with posix_spawn (no copy
    of the host's memory) in a session of its own, with stdin, stdout and stderr on /dev/null, no
    other descriptor, no blocked signal and every signal at its default action. setsid starts the
    opener as a child of its own and exits at once, so it is reaped before open() returns; the
    opener, adopted by init, is nothing the host or a thread of the plug-in ever waits for. The
    host's own descriptors and signal settings are left as they are.

    On Windows and macOS the framework's call involves no shell and is used as it is.

    The address is passed on byte for byte; checking that it is an address worth opening is the
    caller's job (VelmorandVersionChecker::getDownloadUrl hands out only checked ones).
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
