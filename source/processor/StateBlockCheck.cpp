/*
 * Checks a saved-state block against the form our own writer gives it, without building a tree.
 * isAcceptable checks the header and its little-endian length, then runs a Scanner over exactly
 * that many bytes of text. Scanner overrides openingTag to bound the element count, depth and
 * attributes per element, and to refuse repeated attribute names. It also checks each quoted value
 * character by character, handing references to reference and multi-byte sequences to
 * utf8Character.
 */
#include "processor/StateBlockCheck.h"

#include "processor/XmlScanner.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace veranto
{
namespace
{
bool isHexDigit (unsigned char c) noexcept
{
    return XmlScanner::isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue (unsigned char c) noexcept
{
    // Only called after isHexDigit accepted c, so a non-digit at or above 'a' is a lower-case
    // letter and any other is upper-case: 'F' gives 15, 'c' gives 12.
    return XmlScanner::isDigit (c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
}

// One pass over the text; every step moves forward, and each byte is looked at a bounded number of
// times (a name once more for each earlier attribute of its element, at most 15).
class Scanner : public XmlScanner
{
public:
    Scanner (const unsigned char* text, std::size_t length) noexcept
        : XmlScanner (text, length, openElements)
    {
    }

private:
    bool openingTag() noexcept override
    {
        // Steps past the '<'. The counts are checked as soon as the name is read, so the 129th
        // element, or one that would pass maxDepth, fails before any attribute is looked at.
        ++pos;
        Span tag;
        if (! name (pos, tag) || ++elements > StateBlockCheck::maxElements || depth + 1 > StateBlockCheck::maxDepth)
            return false;

        // Names already seen in this tag, for the duplicate test; the count test before each name
        // keeps this from overflowing.
        std::array<Span, StateBlockCheck::maxAttributesPerElement> attributes;
        int count = 0;
        for (;;)
        {
            const bool spaced = skipSpace (pos);
            if (pos == n)
                return false;
            if (t[pos] == '>')
            {
                ++pos;
                openElement (tag);
                return true;
            }
            if (t[pos] == '/')
            {
                // A self-closing tag needs '>' right after '/' and opens no element. pos may pass
                // n by one, which the pos <= n test catches before t[pos - 1] is read.
                pos += 2;
                return pos <= n && t[pos - 1] == '>';
            }
            // An attribute needs whitespace before it, and a seventeenth one is refused before its
            // name is read.
            if (! spaced || count == StateBlockCheck::maxAttributesPerElement)
                return false;

            Span attribute;
            if (! name (pos, attribute))
                return false;
            // A name repeated within one tag is refused here, before the framework's reader ever
            // sees it.
            for (int k = 0; k < count; ++k)
                if (same (attributes[(std::size_t) k], attribute))
                    return false;
            attributes[(std::size_t) count++] = attribute;

            skipSpace (pos);
            if (pos == n || t[pos] != '=')
                return false;
            ++pos;
            skipSpace (pos);
            if (! quotedValue())
                return false;
        }
    }

    bool quotedValue() noexcept
    {
        if (pos == n || (t[pos] != '"' && t[pos] != '\''))
            return false;
        const auto quote = t[pos++];
        while (pos < n)
        {
            const auto c = t[pos];
            if (c == quote)
            {
                ++pos;
                return true;
            }
            // A raw '<' is refused, and '&' must begin a reference that reference() accepts.
            if (c == '<')
                return false;
            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c < 0x80)
            {
                if (! isXmlChar (c))
                    return false;
                ++pos;
            }
            else if (! utf8Character())
                return false;
        }
        // The text ended before the closing quote.
        return false;
    }

    // The five predefined entities, or a character reference to a character XML allows.
    bool reference() noexcept
    {
        for (const char* entity : { "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" })
            if (startsWith (pos, entity))
            {
                pos += std::strlen (entity);
                return true;
            }

        if (! startsWith (pos, "&#"))
            return false;
        pos += 2;
        // Only a lower-case 'x' marks hex: "&#X41;" has no digit after "&#" and is refused.
        const bool hex = pos < n && t[pos] == 'x';
        pos += hex ? 1 : 0;
        const int maxDigits = hex ? 6 : 7; // enough for U+10FFFF, with no room to overflow
        std::uint32_t code = 0;
        int digits = 0;
        // At most one digit past the limit is read (7 hex or 8 decimal), and the largest such
        // values, 0xFFFFFFF and 99999999, still fit in 32 bits; the test below then refuses them.
        for (; pos < n && digits <= maxDigits && (hex ? isHexDigit (t[pos]) : isDigit (t[pos])); ++pos, ++digits)
            code = code * (hex ? 16u : 10u) + (std::uint32_t) (hex ? hexValue (t[pos]) : t[pos] - '0');
        // Needs at least one digit, a ';' right after the digits and a code isXmlChar allows;
        // "&#65;" and "&#x41;" both give 65.
        if (digits == 0 || digits > maxDigits || pos == n || t[pos] != ';' || ! isXmlChar (code))
            return false;
        ++pos;
        return true;
    }

    // One well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing above U+10FFFF)
    // of a character XML allows.
    bool utf8Character() noexcept
    {
        const auto lead = t[pos];
        std::size_t length = 0;
        std::uint32_t code = 0, smallest = 0;
        // The lead byte fixes the length and the payload bits it carries; 0xc0, 0xc1 and anything
        // from 0xf5 up are refused outright, since they begin only overlong or out-of-range forms.
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2, code = lead & 0x1fu, smallest = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            length = 3, code = lead & 0x0fu, smallest = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            length = 4, code = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        // The whole sequence must lie inside the text before its continuation bytes are read.
        if (n - pos < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = t[pos + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }
        // smallest catches overlong forms the lead-byte ranges still let through: E0 80 80 decodes
        // to 0, below 0x800, and is refused.
        if (code < smallest || ! isXmlChar (code))
            return false;
        pos += length;
        return true;
    }

    int elements = 0;
    // One slot per nesting level, given to the base class at construction; openingTag refuses an
    // element before opening it past maxDepth.
    Span openElements[StateBlockCheck::maxDepth];
};
} // namespace

bool StateBlockCheck::isAcceptable (const void* data, int sizeInBytes) noexcept
{
    // At least one byte of text must follow the 8-byte header; a negative size fails here as well.
    if (data == nullptr || sizeInBytes <= headerBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return false;

    // The length the framework's reader takes, compared as unsigned: a length with the top bit set
    // is as foreign as one beyond the cap.
    const std::uint32_t length = (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8)
                                 | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    // Non-zero, within maxTextBytes and within the bytes given; the first test makes sizeInBytes -
    // headerBytes positive. The scan covers only these length bytes, so anything after them is not
    // looked at.
    if (length == 0 || length > (std::uint32_t) maxTextBytes || length > (std::uint32_t) (sizeInBytes - headerBytes))
        return false;

    return Scanner (bytes + headerBytes, length).document();
}
} // namespace veranto
