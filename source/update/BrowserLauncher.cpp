#include "update/BrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD
# include <cerrno>
# include <csignal>
# include <cstdlib>
# include <fcntl.h>
# include <spawn.h>
# include <string>
# include <sys/stat.h>
# include <sys/wait.h>
# include <unistd.h>

extern char** environ;
#endif

namespace veranto
{
juce::StringArray BrowserLauncher::getOpenerNames()
{
    return { "xdg-open",         "/etc/alternatives/x-www-browser",
             "sensible-browser", "firefox",
             "chromium",         "chromium-browser",
             "google-chrome",    "konqueror" };
}

bool BrowserLauncher::open (const juce::String& address) { return open (address, getOpenerNames()); }

#if JUCE_LINUX || JUCE_BSD
namespace
{
bool isExecutableFile (const std::string& path)
{
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
}

// The path of the program name on PATH (or name itself, if it is an absolute path to an
// executable), or empty. Resolved here, so that nothing searches PATH after the spawn.
std::string findProgram (const juce::String& name)
{
    if (name.startsWithChar ('/'))
        return isExecutableFile (name.toStdString()) ? name.toStdString() : std::string();

    // A relative path would depend on the host's current folder.
    if (name.isEmpty() || name.containsChar ('/'))
        return {};

    const char* searchPath = std::getenv ("PATH");
    const auto directories =
        juce::StringArray::fromTokens (searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin", ":", {});

    for (const auto& directory : directories)
    {
        // An empty entry means the current folder; never look there for a program to run.
        if (! directory.startsWithChar ('/'))
            continue;

        const auto candidate = (directory.trimCharactersAtEnd ("/") + "/" + name).toStdString();

        if (isExecutableFile (candidate))
            return candidate;
    }

    return {};
}

std::string findFirstProgram (const juce::StringArray& names)
{
    for (const auto& name : names)
        if (auto path = findProgram (name); ! path.empty())
            return path;

    return {};
}

// Every signal, for resetting them all to their default action. glibc's sigfillset leaves out
// the signals the C library keeps for itself (32 and 33), and its posix_spawn then starts the
// child with those ignored, which survives exec into the browser; they are added by hand.
sigset_t everySignal()
{
    sigset_t all;
    sigfillset (&all);

# if defined(__GLIBC__) && defined(__SIGRTMIN)
    constexpr auto bitsPerWord = 8 * sizeof (all.__val[0]);

    for (int sig = __SIGRTMIN; sig < SIGRTMIN; ++sig)
        all.__val[(size_t) (sig - 1) / bitsPerWord] |= 1UL << ((size_t) (sig - 1) % bitsPerWord);
# endif

    return all;
}

// How the spawned process starts: its own session, no blocked signal, every signal at its
// default action (an ignored signal stays ignored across exec otherwise), stdin, stdout and
// stderr on /dev/null and no other descriptor, whether or not the host marked it close-on-exec.
// The host's own descriptors are never touched.
class CleanStart
{
public:
    CleanStart()
    {
        attributesReady = ::posix_spawnattr_init (&attributes) == 0;
        actionsReady = ::posix_spawn_file_actions_init (&actions) == 0;

        sigset_t none;
        sigemptyset (&none);
        const auto all = everySignal();

        ready = attributesReady && actionsReady && ::posix_spawnattr_setsigmask (&attributes, &none) == 0
                && ::posix_spawnattr_setsigdefault (&attributes, &all) == 0
                && ::posix_spawnattr_setflags (&attributes,
                                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)
                       == 0
                && ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
                && ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0
                && ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0
                && ::posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0;
    }

    ~CleanStart()
    {
        if (actionsReady)
            ::posix_spawn_file_actions_destroy (&actions);

        if (attributesReady)
            ::posix_spawnattr_destroy (&attributes);
    }

    // The new process's id, or -1 when it could not be started (exec failures included).
    pid_t spawn (char* const argv[])
    {
        pid_t child = -1;

        if (! ready || ::posix_spawn (&child, argv[0], &actions, &attributes, argv, environ) != 0)
            return -1;

        return child;
    }

private:
    posix_spawnattr_t attributes {};
    posix_spawn_file_actions_t actions {};
    bool attributesReady = false, actionsReady = false, ready = false;

    JUCE_DECLARE_NON_COPYABLE (CleanStart)
};

// Waits for a child that exits at once; true if it exited successfully.
bool reap (pid_t child)
{
    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return true; // reaped elsewhere (the host ignores SIGCHLD or waits for any child): it did start

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

bool BrowserLauncher::open (const juce::String& address, const juce::StringArray& openerNames)
{
    if (address.isEmpty() || address.startsWithChar ('-'))
        return false;

    auto setsid = findProgram ("setsid");
    auto opener = findFirstProgram (openerNames);

    if (setsid.empty() || opener.empty())
        return false;

    // setsid forks the opener into a session of its own and exits without waiting for it.
    std::string forkOption ("--fork"), endOfOptions ("--"), argument (address.toStdString());
    char* const argv[] = { setsid.data(), forkOption.data(), endOfOptions.data(),
                           opener.data(), argument.data(),   nullptr };

    CleanStart start;
    const auto child = start.spawn (argv);

    return child > 0 && reap (child);
}

#else

bool BrowserLauncher::open (const juce::String& address, const juce::StringArray&)
{
    if (address.isEmpty() || address.startsWithChar ('-'))
        return false;

    return juce::URL (address).launchInDefaultBrowser();
}

#endif
} // namespace veranto
