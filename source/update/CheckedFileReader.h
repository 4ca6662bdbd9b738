#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veranto
{
/** Reads a small file whole, but only a regular file, and only up to a cap.

    A file at a known place in the user's folders can be replaced by anything: a symbolic link to
    another file, a FIFO that blocks whoever opens or reads it, a device that never ends, a folder.
    None of these may be followed, block the caller or be read without bound, so each counts as
    unreadable. On POSIX systems the file is opened without following a link and without waiting
    (O_NOFOLLOW | O_NONBLOCK); on Windows the framework's file reading is used, with the same cap.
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
