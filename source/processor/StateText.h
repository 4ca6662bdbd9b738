#pragma once

#include <cstddef>

namespace veranto
{
/** Decides whether a saved state in the framework's text form (the LV2 wrapper's, and the
    Standalone settings file's "filterState") may go to the framework's decoder, which trusts the
    size written in front and allocates it. Plain C++ with no framework headers and no allocation:
    the patched LV2 wrapper includes it before its own (see docs/state-and-input-checks.md).
*/
class StateText
{
public:
    /** The longest text taken, to its end or its first zero byte: the text of the longest block the
        state check accepts from our own writer (its header, 16 KiB of text and a zero byte) is
        21,864 characters. */
    static constexpr std::size_t maxTextBytes = 24 * 1024;

    /** The most bytes a text up to maxTextBytes long can stand for. */
    static constexpr std::size_t maxBlockBytes = maxTextBytes * 6 / 8;

    /** Decodes text (size bytes, or up to its first zero byte) into block, which has room for
        maxBlockBytes, exactly as the framework's decoder would, when the text has the form above;
        blockSize is then the claimed size. False, with nothing written, for any other text. */
    static bool decode (const char* text, std::size_t size, unsigned char* block, std::size_t& blockSize) noexcept;

    /** True when the text has the form above and its block passes StateBlockCheck. */
    static bool isAcceptable (const char* text, std::size_t size) noexcept;
};
} // namespace veranto
