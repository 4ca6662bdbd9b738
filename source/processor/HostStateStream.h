#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veranto
{
/** Reads and writes the VST3 host's state streams for the patched wrapper, going on through short
    reads and writes, which the framework's wrapper took for whole ones (settings were lost while
    the host was told they were saved or restored). Plain C++ with no framework or SDK headers:
    the stream is reached through the caller's functions (see docs/state-and-input-checks.md).
*/
class HostStateStream
{
public:
    // Far above any state the plug-in writes (StateBlockCheck refuses more than 16 KiB of text),
    // so that a stream without a size, or claiming gigabytes, cannot make the host allocate them.
    static constexpr std::size_t maxBytes = 1024 * 1024;

    /** Reads a stream from where it stands: up to reportedSize bytes when that is between 1 and
        maxBytes, to its end otherwise. read (void* destination, int bytes, int& bytesRead)
        returns false on a read error and is given bytesRead = 0. Returns false, with bytes
        cleared, on a read error, on a count below 0 or above what was asked, and on a stream
        without a usable size that runs past maxBytes. */
    template <typename Read>
    static bool readAll (Read&& read, std::int64_t reportedSize, std::vector<char>& bytes)
    {
        constexpr std::size_t bytesPerRead = 4096;
        const bool sized = reportedSize > 0 && (std::uint64_t) reportedSize <= maxBytes;
        const std::size_t limit = sized ? (std::size_t) reportedSize : maxBytes + 1;

        bytes.clear();
        bytes.reserve (sized ? limit : bytesPerRead);
        while (bytes.size() < limit)
        {
            const std::size_t have = bytes.size();
            const int wanted = (int) (sized ? limit - have : std::min (bytesPerRead, limit - have));
            bytes.resize (have + (std::size_t) wanted);
            int got = 0;
            if (! read (bytes.data() + have, wanted, got) || got < 0 || got > wanted)
            {
                bytes.clear();
                return false;
            }
            bytes.resize (have + (std::size_t) got);
            if (got == 0)
                return true;
        }
        if (! sized)
            bytes.clear();
        return sized;
    }

    /** Writes size bytes to a stream. write (const void* source, int bytes, int& bytesWritten)
        returns false on a write error and is given bytesWritten = bytes (a stream that does not
        count took them all). Returns false on an error, or when a write takes no bytes or claims
        more than it was given. */
    template <typename Write>
    static bool writeAll (Write&& write, const void* data, std::size_t size)
    {
        const char* next = static_cast<const char*> (data);
        while (size > 0)
        {
            const int wanted = (int) std::min<std::size_t> (size, 0x7fffffff);
            int taken = wanted;
            if (! write (next, wanted, taken) || taken <= 0 || taken > wanted)
                return false;
            next += taken;
            size -= (std::size_t) taken;
        }
        return true;
    }

    /** True when a block read from a host may be loaded: not empty, and the plug-in's part of it
        (WrapperStateTrailer::pluginStateSize) passes StateBlockCheck. */
    static bool isLoadable (const void* block, std::size_t size) noexcept;
};
} // namespace veranto
