#include "update/BrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <cstdlib>
 #include <string>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
 #include <vector>

extern char** environ;
#endif

juce::StringArray BrowserLauncher::getOpenerNames()
{
    return { "xdg-open", "/etc/alternatives/x-www-browser", "sensible-browser",
             "firefox", "chromium", "chromium-browser", "google-chrome", "konqueror" };
}

bool BrowserLauncher::open (const juce::String& address)
{
    return open (address, getOpenerNames());
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
bool isExecutableFile (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
}

// Resolved before forking: the child may only make async-signal-safe calls, so it gets ready
// paths and never searches PATH itself.
std::vector<std::string> findOpeners (const juce::StringArray& names)
{
    const char* searchPath = std::getenv ("PATH");
    const auto directories = juce::StringArray::fromTokens (searchPath != nullptr ? searchPath : "/usr/bin:/bin", ":", {});

    std::vector<std::string> found;

    for (const auto& name : names)
    {
        if (name.containsChar ('/'))
        {
            if (isExecutableFile (name.toStdString()))
                found.push_back (name.toStdString());

            continue;
        }

        for (const auto& directory : directories)
        {
            // An empty entry means the current folder; never look there for a program to run.
            if (! directory.startsWithChar ('/'))
                continue;

            const auto candidate = (directory.trimCharactersAtEnd ("/") + "/" + name).toStdString();

            if (isExecutableFile (candidate))
            {
                found.push_back (candidate);
                break;
            }
        }
    }

    return found;
}

int waitForExit (pid_t child)
{
    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return 0; // not ours to wait for (SIGCHLD ignored): count it as started

    return status;
}

// Runs in the forked runner: tries each opener until one exits successfully.
[[noreturn]] void runOpenersInTurn (std::vector<std::vector<char*>>& commands)
{
    // The host may ignore SIGCHLD; the runner needs the exit status of each opener.
    ::signal (SIGCHLD, SIG_DFL);

    for (auto& argv : commands)
    {
        const auto opener = ::fork();

        if (opener == 0)
        {
            ::execve (argv[0], argv.data(), environ);
            ::_exit (127);
        }

        if (opener < 0)
            ::_exit (1);

        const auto status = waitForExit (opener);

        if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            ::_exit (0);
    }

    ::_exit (1);
}
} // namespace

bool BrowserLauncher::open (const juce::String& address, const juce::StringArray& openerNames)
{
    if (address.isEmpty() || address.startsWithChar ('-'))
        return false;

    auto openers = findOpeners (openerNames);

    if (openers.empty())
        return false;

    auto argument = address.toStdString();
    std::vector<std::vector<char*>> commands;

    for (auto& path : openers)
        commands.push_back ({ path.data(), argument.data(), nullptr });

    // Child: a new session, so that the browser outlives neither the host's terminal nor its
    // process group; it forks the runner and leaves at once, so the runner is adopted by init
    // and the host has only this short-lived child to reap.
    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        ::setsid();

        if (::fork() == 0)
            runOpenersInTurn (commands);

        ::_exit (0);
    }

    waitForExit (child);
    return true;
}

#else

bool BrowserLauncher::open (const juce::String& address, const juce::StringArray&)
{
    if (address.isEmpty() || address.startsWithChar ('-'))
        return false;

    return juce::URL (address).launchInDefaultBrowser();
}

#endif
