#pragma once

#include <cstdint>

namespace veranto
{
/** Decides whether the section the framework's VST3 wrapper appends to every saved state (its
    private data, its size and the marker "JUCEPrivateData") may be read by the wrapper, which
    otherwise trusts the size and the counts in it. Plain C++ with no framework headers: the
    patched wrapper calls it first (see docs/state-and-input-checks.md).
*/
class WrapperStateTrailer
{
public:
    static constexpr char marker[] = "JUCEPrivateData";
    static constexpr std::uint64_t markerBytes = sizeof (marker) - 1;

    /** True when block ends with the marker, its size field fits inside the block together with
        the eight bytes before the private data, and the private data is a tree of the kind the
        wrapper writes: the type "JUCEPrivateData", at most 16 properties with short ASCII names
        and boolean or numeric values, no children. */
    static bool isWellFormed (const void* block, std::uint64_t size) noexcept;

    /** How many bytes at the start of block the wrapper hands the plug-in as its own state: those
        before the trailer when isWellFormed, all of them otherwise (the patched wrapper then hands
        over the whole block). */
    static std::uint64_t pluginStateSize (const void* block, std::uint64_t size) noexcept;
};
} // namespace veranto
