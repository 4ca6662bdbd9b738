#pragma once

namespace veranto
{
/** Decides, before anything parses it, whether a saved-state block has the form our own writer
    gives it: the "VC2!" header, a length that fits the block, and one line of plain XML, an
    optional XML declaration at the very start, then elements with quoted attributes and nothing
    else.

    The framework's XML reader recurses once per nested element, expands entities declared in a
    DTD (a few bytes can expand until the stack overflows), interns every attribute and element
    name it meets, and can read past malformed text or loop forever on it. So everything our
    writer never produces is refused here, in one pass that is linear in the block: DTDs,
    comments, CDATA and processing instructions (anything starting "<!" or "<?", but the
    declaration), references other than the five predefined entities and numeric character
    references, text between elements, repeated attributes, names outside ASCII, bytes that are
    not well-formed UTF-8, and blocks beyond the caps below. Our own block is under 500 bytes,
    13 elements, 2 levels deep, with at most 2 attributes on an element.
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
