#pragma once

namespace veranto
{
/** Decides, before anything parses it, whether a saved-state block has the form our own writer
    gives it: the "VC2!" header, a length that fits, and one line of plain XML with quoted
    attributes and nothing else. The framework's XML reader recurses per element, expands DTD
    entities and can loop on malformed text, so everything our writer never produces is refused,
    in one pass linear in the block (see docs/state-and-input-checks.md for the list).
*/
class StateBlockCheck
{
public:
    static constexpr int headerBytes = 8; // "VC2!" and the text's length, little-endian

    static constexpr int maxTextBytes = 16 * 1024;
    static constexpr int maxDepth = 8;
    static constexpr int maxElements = 128;
    static constexpr int maxAttributesPerElement = 16;

    /** True when the block may be handed to the framework's XML reader. */
    static bool isAcceptable (const void* data, int sizeInBytes) noexcept;
};
} // namespace veranto
