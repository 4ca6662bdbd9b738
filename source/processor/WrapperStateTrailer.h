#pragma once

#include <cstdint>

namespace veranto
{
/** Decides whether the section that the framework's VST3 wrapper appends to every saved state may
    be read by the wrapper.

    The wrapper writes the plug-in's state, then eight zero bytes, its private data (a value tree
    in the framework's binary stream form holding the host bypass), the private data's size as a
    64-bit little-endian number and the 15 characters "JUCEPrivateData". On loading it finds the
    marker at the end and trusts everything before it: a size larger than the block makes it read
    outside the block, and the framework's value-tree reader trusts the counts in the stream (a
    few bytes asking for 2^31 children or properties exhaust memory or stall). The build patches
    the wrapper (cmake/VerantoJucePatches.cmake) to call this first and, when it says no, to hand
    the whole block to the plug-in as its own state, which the plug-in checks like any other.

    Plain C++ with no framework headers: the patched wrapper includes it before its own.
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
