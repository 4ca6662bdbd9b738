// A stand-in for a browser opener: records how it was started and exits. Tests put copies of it
// on PATH under an opener's name (xdg-open, ...). Each start writes two files in the folder named
// by VERANTO_RECORDER_DIR:
//   state-<pid>: what it found when it began, one item a line: "fd <n> <target>" for every open
//                descriptor (/proc/self/fd), the "SigBlk:" and "SigIgn:" lines of
//                /proc/self/status, "pid <n>" and "sid <n>" (its session);
//   call-<pid>:  argv[0] and every argument, each followed by a NUL byte; written last, so that
//                the state is there once the call is.
// Started under a name beginning with "failing-", it exits with status 3 after recording, like
// an opener that found no browser; otherwise with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Taken before the recorder opens anything of its own.
std::vector<std::string> openDescriptors()
{
    std::vector<std::string> lines;
    DIR* folder = ::opendir ("/proc/self/fd");

    if (folder == nullptr)
        return { "fd-listing-failed" };

    while (const auto* entry = ::readdir (folder))
    {
        const std::string name (entry->d_name);

        if (name == "." || name == ".." || std::atoi (name.c_str()) == ::dirfd (folder))
            continue;

        char target[4096] = {};
        const auto length = ::readlink (("/proc/self/fd/" + name).c_str(), target, sizeof (target) - 1);
        lines.push_back ("fd " + name + " " + (length > 0 ? std::string (target, (size_t) length) : std::string ("?")));
    }

    ::closedir (folder);
    return lines;
}

std::vector<std::string> signalMasks()
{
    std::vector<std::string> lines;

    if (auto* status = std::fopen ("/proc/self/status", "r"))
    {
        char line[512];

        // "SigBlk:\t<hex>" becomes "SigBlk: <hex>".
        while (std::fgets (line, sizeof (line), status) != nullptr)
        {
            if (std::strncmp (line, "SigBlk:", 7) != 0 && std::strncmp (line, "SigIgn:", 7) != 0)
                continue;

            const char* value = line + 7 + std::strspn (line + 7, " \t");
            lines.push_back (std::string (line, 7) + " " + std::string (value, std::strcspn (value, "\n")));
        }

        std::fclose (status);
    }

    return lines;
}

// Written aside and renamed, so that a reader never sees half a file.
void writeFile (const std::string& path, const std::string& content)
{
    const auto partial = path + ".part";

    if (auto* file = std::fopen (partial.c_str(), "wb"))
    {
        std::fwrite (content.data(), 1, content.size(), file);
        std::fclose (file);
        std::rename (partial.c_str(), path.c_str());
    }
}
} // namespace

int main (int argc, char** argv)
{
    auto state = openDescriptors();

    for (auto& line : signalMasks())
        state.push_back (line);

    state.push_back ("pid " + std::to_string (::getpid()));
    state.push_back ("sid " + std::to_string (::getsid (0)));

    if (const char* folder = std::getenv ("VERANTO_RECORDER_DIR"))
    {
        const auto suffix = std::to_string (::getpid());
        std::string stateText, callText;

        for (const auto& line : state)
            stateText += line + "\n";

        for (int i = 0; i < argc; ++i)
            callText.append (argv[i], std::strlen (argv[i]) + 1);

        writeFile (std::string (folder) + "/state-" + suffix, stateText);
        writeFile (std::string (folder) + "/call-" + suffix, callText);
    }

    const char* slash = std::strrchr (argv[0], '/');
    const char* name = slash != nullptr ? slash + 1 : argv[0];
    return std::strncmp (name, "failing-", 8) == 0 ? 3 : 0;
}
