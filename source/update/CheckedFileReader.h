#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veranto
{
/** Reads a small file whole, but only a regular file and only up to a cap: a file at a known
    place can be replaced by a link, a FIFO that blocks, a device that never ends or a folder,
    and none of these may be followed, block the caller or be read without bound.
*/
class CheckedFileReader
{
public:
    /** Reads file into bytes and returns true if it is a regular file of at most maxBytes (one
        that grows past the cap while it is read is refused too). Returns false for anything
        else, and bytes is then not to be used. */
    static bool read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);
};
} // namespace veranto
