#pragma once

#include <cstddef>

namespace veranto
{
/** Decides whether a saved state in the framework's text form may be handed to the framework's
    decoder, before it decodes it. The LV2 wrapper stores the state this way, and so does the
    Standalone's settings file ("filterState").

    The form, as MemoryBlock::toBase64Encoding writes it: the block's size in decimal digits, a
    dot, then six bits of the block per character from the alphabet ".A-Za-z0-9+", the low bits
    first. The decoder (MemoryBlock::fromBase64Encoding) trusts the size: it reads it as an int
    and allocates that many bytes before looking at the rest, so "-1." or "3000000000." asks for
    an absurd block and the host aborts. Here the size must be digits alone and claim no more
    bytes than the characters after the dot hold, the characters must all come from the alphabet,
    and the block they stand for must pass StateBlockCheck.

    Plain C++ with no framework headers: the patched LV2 wrapper includes it before its own. No
    allocation: the block is decoded on the stack.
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
