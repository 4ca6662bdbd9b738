// A stand-in for a browser opener: records how it was started and exits. Tests put copies of it
// on PATH under an opener's name (xdg-open, ...). Each start writes one file in the folder named
// by VERANTO_RECORDER_DIR, holding argv[0] and every argument, each followed by a NUL byte.
// Started under a name beginning with "failing-", it exits with status 3 after recording, like
// an opener that found no browser; otherwise with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    const char* folder = std::getenv ("VERANTO_RECORDER_DIR");

    if (folder != nullptr)
    {
        const auto path = std::string (folder) + "/call-" + std::to_string (::getpid());

        const auto partial = path + ".part";

        // Written aside and renamed, so that a reader never sees half a record.
        if (auto* file = std::fopen (partial.c_str(), "wb"))
        {
            for (int i = 0; i < argc; ++i)
                std::fwrite (argv[i], 1, std::strlen (argv[i]) + 1, file);

            std::fclose (file);
            std::rename (partial.c_str(), path.c_str());
        }
    }

    const char* slash = std::strrchr (argv[0], '/');
    const char* name = slash != nullptr ? slash + 1 : argv[0];
    return std::strncmp (name, "failing-", 8) == 0 ? 3 : 0;
}
