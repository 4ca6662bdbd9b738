/*
 * Reads a whole small file into a memory block, refusing anything that is not a regular file or is
 * larger than the cap. On Windows the checks use the file's size before opening; elsewhere they
 * run on the open descriptor, so the checked file and the read file are the same.
 */
#include "update/CheckedFileReader.h"

#if ! JUCE_WINDOWS
# include <cerrno>
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>
#endif

namespace veranto
{
bool CheckedFileReader::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
#if JUCE_WINDOWS
    // Size checked before opening; the read below still catches a file grown since.
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    bytes.setSize (maxBytes + 1);
    const auto numRead = in.read (bytes.getData(), (int) bytes.getSize());

    if (numRead < 0 || (size_t) numRead > maxBytes)
        return false;

    bytes.setSize ((size_t) numRead);
    return true;
#else
    // O_NOFOLLOW refuses a final symbolic link, and O_NONBLOCK keeps opening a FIFO from blocking.
    const auto fd =
        ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    // S_ISREG rejects FIFOs, devices and folders even if one replaced the file after the path was
    // named.
    bool ok =
        ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0 && (size_t) info.st_size <= maxBytes;
    size_t size = 0;

    if (ok)
    {
        // One byte more than allowed, so that a file grown since fstat is still caught.
        bytes.setSize (maxBytes + 1);

        while (size < bytes.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + size, bytes.getSize() - size);

            if (n == 0)
                break;

            if (n < 0)
            {
                // A read cut short by a signal is retried rather than treated as failure.
                if (errno == EINTR)
                    continue;

                ok = false;
                break;
            }

            size += (size_t) n;
        }
    }

    ::close (fd);

    // For example, with maxBytes 10, an 11th byte read means the file grew and it is refused.
    if (! ok || size > maxBytes)
        return false;

    bytes.setSize (size);
    return true;
#endif
}
} // namespace veranto
